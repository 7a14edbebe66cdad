/*
 * Turns pictures of colour indices and palettes into the bytes of the files that hold them, and
 * picks the format from a file name's ending or a word. A picture's 6-bit levels become 8-bit
 * channels on the way, its pixels are enlarged if the look asks for it, and one encoder per format
 * does the writing. Palettes go out as raw bytes, text or a swatch, and the swatch takes the
 * picture path as a PNG. Failures come back as an Error in the Result.
 */
#include "formats/encode.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "formats/bmp.h"
#include "formats/cel.h"
#include "formats/gif.h"
#include "formats/palette.h"
#include "formats/pcx_pictures.h"
#include "formats/png.h"
#include "formats/swatch.h"

namespace formats {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char above 127 may have.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only the part after the last slash is searched, so a dot in a folder's name is no ending:
// "out.d/Cat.GIF" gives ".gif" and "out.d/cat" gives "". A name whose only dot comes first, such
// as ".gif", has no ending either.
std::string ending(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = file.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  return lower(file.substr(dot));
}

std::string size_text(unsigned width, unsigned height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

// Any other ending, or none, means PNG, so this cannot fail.
PictureFormat picture_format_for(std::string_view name) {
  const std::string ext = ending(name);
  if (ext == ".gif") return PictureFormat::kGif;
  if (ext == ".bmp") return PictureFormat::kBmp;
  return PictureFormat::kPng;
}

// Unlike an ending, the word must match exactly, in lower case; the caller learns of an unknown
// one from nullopt.
std::optional<PictureFormat> picture_format_named(std::string_view word) {
  if (word == "png") return PictureFormat::kPng;
  if (word == "gif") return PictureFormat::kGif;
  if (word == "bmp") return PictureFormat::kBmp;
  return std::nullopt;
}

// `pixels` must hold width * height indices, row by row: the size is not checked here, and rows
// are read through bare pointers.
Result<EncodedBytes> encode_picture(unsigned width, unsigned height,
                                    const std::vector<std::uint8_t>& pixels, const Palette& levels8,
                                    PictureFormat format, const Look& look) {
  if (width == 0 || height == 0) {
    return Error{"a picture file cannot hold a picture of " + size_text(width, height) +
                 " pixels: each side must be at least 1"};
  }
  const std::vector<std::uint8_t>* shown = &pixels;
  // Declared outside the block because `shown` may point into it until the encoder has run.
  Picture big;
  if (look.scale > 1 || look.aspect) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels = pixels;
    // `p` carries no palette, as only the enlarged pixels and size are used; the colours still
    // come from levels8.
    big = enlarged(p, look.scale, look.aspect);
    width = big.width;
    height = big.height;
    shown = &big.pixels;
  }
  switch (format) {
    case PictureFormat::kGif:
      return gif::encode_indexed(width, height, shown->data(), levels8.data(),
                                 look.transparent ? std::optional<std::uint8_t>(0) : std::nullopt);
    case PictureFormat::kBmp:
      if (look.transparent) {
        return Error{"a BMP holds no transparency; --transparent needs a PNG or GIF output"};
      }
      return bmp::encode_indexed(width, height, shown->data(), levels8.data());
    case PictureFormat::kPng:
      break;
  }
  // One alpha value, for entry 0; PNG treats palette entries past the end of the alpha list as
  // opaque.
  const std::uint8_t clear[1] = {0};
  return png::encode_indexed(
      width, height, *shown, levels8,
      look.transparent ? std::span<const std::uint8_t>(clear) : std::span<const std::uint8_t>());
}

Result<EncodedBytes> encode_picture(const Picture& picture, PictureFormat format,
                                    const Look& look) {
  return encode_picture(picture.width, picture.height, picture.pixels, channels_of(picture.palette),
                        format, look);
}

Result<EncodedBytes> encode_pcx(const Picture& picture) {
  constexpr unsigned kLargest = 65535;
  if (picture.width == 0 || picture.height == 0 || picture.width > kLargest ||
      picture.height > kLargest) {
    return Error{"a " + size_text(picture.width, picture.height) +
                 " picture; a PCX file holds 1 to 65535 pixels a side"};
  }
  const Palette levels8 = channels_of(picture.palette);
  return pcx::encode_8bit(picture.width, picture.height, picture.pixels.data(), levels8.data());
}

Result<EncodedBytes> encode_cel(const Picture& picture) {
  return cel::encode(picture);
}

EncodedBytes encode_pal(const Palette& levels) {
  return palette::encode(levels);
}

// The 8-bit and JASC forms can only be had by word, since palette_form_for never picks them from a
// name.
std::optional<PaletteForm> palette_form(std::string_view word) {
  if (word == "kit") return PaletteForm::kKit;
  if (word == "8bit") return PaletteForm::kEightBit;
  if (word == "gpl") return PaletteForm::kGimp;
  if (word == "jasc") return PaletteForm::kJasc;
  if (word == "swatch") return PaletteForm::kSwatch;
  return std::nullopt;
}

PaletteForm palette_form_for(std::string_view name) {
  const std::string ext = ending(name);
  if (ext == ".gpl") return PaletteForm::kGimp;
  if (ext == ".png") return PaletteForm::kSwatch;
  return PaletteForm::kKit;
}

namespace {

// The colours and words a text palette is written from.
NamedColours text_palette(const LoadedPalette& palette) {
  NamedColours p;
  p.colours = palette.colours;
  p.names = palette.names;
  p.title = palette.title;
  p.columns = palette.columns;
  return p;
}

}  // namespace

Result<EncodedBytes> encode_palette(const LoadedPalette& palette, PaletteForm form,
                                    std::string_view name) {
  switch (form) {
    case PaletteForm::kKit:
      return encode_pal(palette.levels);
    case PaletteForm::kEightBit: {
      EncodedBytes bytes = palette.colours;
      // Brings the colours to the fixed file size: a palette with fewer entries is filled up with
      // zero bytes, which read as black.
      bytes.resize(palette::kFileSize, 0);
      return bytes;
    }
    case PaletteForm::kGimp: {
      const std::string text = encode_named_gpl(text_palette(palette), std::string(name));
      return EncodedBytes(text.begin(), text.end());
    }
    case PaletteForm::kJasc: {
      const std::string text = encode_named_jasc(text_palette(palette));
      return EncodedBytes(text.begin(), text.end());
    }
    case PaletteForm::kSwatch:
      break;
  }
  return encode_picture(swatch(palette.levels), PictureFormat::kPng, {});
}

Picture enlarged(const Picture& picture, unsigned scale, bool aspect) {
  Picture p;
  p.palette = picture.palette;
  p.width = picture.width * scale;
  // A mode-13h pixel shows 6/5 as tall as wide: 320 x 200 fills a 4:3 screen.
  const std::size_t tall = std::size_t{picture.height} * scale;
  // Adding 2 before dividing by 5 rounds to the nearest row: 200 rows become 1202 / 5 = 240, and 3
  // become 20 / 5 = 4, not 3.
  p.height = static_cast<unsigned>(aspect ? (tall * 6 + 2) / 5 : tall);
  p.pixels.resize(std::size_t{p.width} * p.height);
  for (unsigned y = 0; y < p.height; ++y) {
    // Rounding down keeps the source row below picture.height. From 200 rows to 240, rows 0 and 1
    // both show source row 0, row 2 shows 1 and row 239 shows 199, so one source row in five
    // appears twice.
    const std::size_t from = std::size_t{y} * picture.height / p.height;
    const std::uint8_t* src = picture.pixels.data() + from * picture.width;
    std::uint8_t* out = p.pixels.data() + std::size_t{y} * p.width;
    // An index is one byte, so memset can widen each pixel to `scale` copies.
    for (unsigned x = 0; x < picture.width; ++x)
      std::memset(out + std::size_t{x} * scale, src[x], scale);
  }
  return p;
}

}  // namespace formats
