/*
 * Decodes picture files to a Raster, turns a Raster into the kit's indices, and encodes indices as
 * files again. read_picture picks the decoder by the leading bytes, kit_picture settles which
 * palette the indices refer to, and encode_picture builds the output in memory before write_output
 * is called. Palettes come in two scales, 6-bit levels in a Picture and 8-bit channels in a Raster
 * and for the encoders. Both scales can sit in the same Palette type, so a mix-up gives wrong
 * colours rather than an error.
 */
#include "tools/convert/pictures.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "formats/bmp.h"
#include "formats/cel.h"
#include "formats/gif.h"
#include "formats/pcx.h"
#include "formats/pcx_pictures.h"
#include "formats/png.h"
#include "tools/convert/colour_levels.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/output_file.h"
#include "tools/convert/sheets.h"

namespace celconv {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string size_text(unsigned width, unsigned height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Each side is compared on its own, and one equal to its limit passes; the total number of pixels
// is check_pixels' concern.
void check_size(const std::string& name, const formats::Raster& r, unsigned max_width,
                unsigned max_height, const std::string& limit) {
  if (r.width > max_width || r.height > max_height) {
    fail(name, "a " + size_text(r.width, r.height) + " picture; " + limit);
  }
}

formats::Raster with_note(const std::string& name, formats::Raster r) {
  if (!r.note.empty()) warn(name, r.note);
  return r;
}

// The product comes ready made, so callers have to multiply in 64 bits: 65536 x 65536 would wrap
// to 0 in 32.
void check_pixels(const std::string& name, std::uint64_t pixels, std::uint64_t max_pixels,
                  const char* what) {
  if (pixels > max_pixels) fail_pixels(name, pixels, max_pixels, what);
}

// Deflate turns one byte into at most 1032.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// A PNG header that claims more than the file's bytes could inflate to is
// damaged, and the decoder says so before it takes any memory; one that
// could be honest is held to the limit here.
void check_png_claim(const std::string& name, const std::vector<std::uint8_t>& b,
                     std::uint64_t max_pixels) {
  // The signature (8 bytes) and the whole header chunk (4 of length, 4 of type, 13 of data, 4 of
  // checksum) make 33 bytes, which puts the type at 12, width at 16, height at 20, depth at 24 and
  // colour type at 25. Anything else is left to the decoder to judge.
  if (b.size() < 33 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return;
  auto be32 = [&](std::size_t at) {
    return std::uint64_t{b[at]} << 24 | std::uint64_t{b[at + 1]} << 16 |
           std::uint64_t{b[at + 2]} << 8 | b[at + 3];
  };
  const std::uint64_t depth = b[24];
  const unsigned colour_type = b[25];
  const std::uint64_t channels = colour_type == 2   ? 3
                                 : colour_type == 4 ? 2
                                 : colour_type == 6 ? 4
                                                    : 1;
  const std::uint64_t pixels = be32(16) * be32(20);
  // A claim of 20000 x 20000 in 8-bit RGBA needs 1,600,000,000 bytes. A file of 1,000 bytes
  // inflates to at most 1,032,000, so it goes on to the decoder as damaged; one of 2,000,000 bytes
  // could reach 2,064,000,000, so it is held to max_pixels here.
  const bool could_be_honest = pixels * channels * depth / 8 <= kMaxDeflateRatio * b.size();
  if (pixels > max_pixels && could_be_honest) fail_pixels(name, pixels, max_pixels, "PNG picture");
}

}  // namespace

formats::Raster raster_of(const Picture& picture) {
  formats::Raster r;
  r.width = picture.width;
  r.height = picture.height;
  r.indexed = true;
  r.pixels = picture.pixels;
  for (std::uint8_t v : picture.palette) r.colours.push_back(channel_from_level(v));
  return r;
}

formats::Raster read_picture(const std::string& name, unsigned max_width, unsigned max_height,
                             const std::string& limit, std::uint64_t max_pixels) {
  const Input in = read_input(name, max_pixels);
  const Bytes b = in.bytes;
  if (formats::png::looks_like(b)) {
    if (in.longer) fail(name, "damaged PNG: longer than any PNG of its size can need");
    check_png_claim(name, in.bytes, max_pixels);
    return value_or_fail(name, formats::png::decode_raster(b, max_width, max_height, limit));
  }
  formats::Raster r;
  if (formats::gif::looks_like(b)) {
    // No screen size to be had is not an error at this point: the check is skipped and the decoder
    // below gives its own verdict. The BMP branch works the same way.
    if (const auto screen = formats::gif::screen(b)) {
      check_pixels(name, std::uint64_t{screen->first} * screen->second, max_pixels, "GIF picture");
    }
    r = with_note(name, value_or_fail(name, formats::gif::decode(b)));
  } else if (formats::bmp::looks_like(b)) {
    if (const auto c = formats::bmp::claim(b)) {
      check_pixels(name, c->width * c->height, max_pixels, "BMP picture");
    }
    r = with_note(name, value_or_fail(name, formats::bmp::decode(b)));
  } else if (b.size() >= 2 && formats::read_u16(b.data()) == formats::cel::kMagic) {
    // No pixel check is needed here: read_input, called without read_oversized, has already
    // refused a CEL over the limit.
    r = raster_of(decode_cel(name, b));
  } else if (!b.empty() && b[0] == formats::pcx::kManufacturer) {
    r = decode_pcx_raster(name, in, max_pixels);
  } else {
    fail(name, "not a PNG file (nor a GIF, BMP, PCX or CEL picture)");
  }
  check_size(name, r, max_width, max_height, limit);
  return r;
}

// A PCX holds its 256-colour palette at its very end, so one longer than
// its picture can need is refused rather than read without that end.
formats::Raster decode_pcx_raster(const std::string& name, const Input& in,
                                  std::uint64_t max_pixels) {
  // The claim is checked before `longer`, so a picture over the limit is reported as that and not
  // as an overlong file.
  if (const auto c = formats::pcx::claim(in.bytes)) {
    check_pixels(name, c->width * c->height, max_pixels, "PCX picture");
  }
  if (in.longer) fail(name, "is longer than any PCX picture of the size it claims can need");
  return with_note(name, value_or_fail(name, formats::pcx::decode_any(in.bytes)));
}

formats::Raster read_pcx_raster(const std::string& name, std::uint64_t max_pixels) {
  return decode_pcx_raster(name, read_input(name, max_pixels), max_pixels);
}

Picture kit_picture(const formats::Raster& raster, const std::string& name,
                    const ColourChoice& choice, const Palette* fallback, const std::string& limit) {
  MatchRules rules;
  rules.nearest = choice.nearest;
  rules.opaque_zero = choice.opaque_zero;
  // A palette the user chose comes before the fallback. Only the fallback sets trust_indices here:
  // with it an indexed picture's pixel 5 stays 5, while under --palette its colour is looked up
  // and may land on another index. The rules hold pointers, so both palettes must live until
  // match_colours returns.
  if (choice.palette) {
    rules.target = &choice.palette->kit;
  } else if (fallback) {
    rules.target = fallback;
    rules.trust_indices = true;
  }
  Matched m = match_colours(raster, name, rules, limit);
  if (m.moved > 0) {
    warn(name, std::to_string(m.moved) + (m.moved == 1 ? " pixel" : " pixels") +
                   " took the nearest colour of " + choice.palette_name);
  }
  // A plain return would copy a member of a local, so std::move spares copying the pixels.
  return std::move(m.picture);
}

std::vector<std::uint8_t> encode_picture(const std::string& name, unsigned width, unsigned height,
                                         const std::vector<std::uint8_t>& pixels,
                                         const Palette& levels8, const PictureLook& look) {
  if (width == 0 || height == 0) {
    fail(name, "a picture file cannot hold a picture of " + size_text(width, height) +
                   " pixels: each side must be at least 1");
  }
  // Points at the caller's pixels or at those of `big`, which is declared outside the block below
  // so that it is still alive when the encoders read it.
  const std::vector<std::uint8_t>* shown = &pixels;
  Picture big;
  if (look.scale > 1 || look.aspect) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels = pixels;
    big = enlarged(p, look.scale, look.aspect);
    // The sides must change together with `shown`, or the encoder would cut the enlarged pixels
    // into rows of the old width.
    width = big.width;
    height = big.height;
    shown = &big.pixels;
  }
  const std::string ext = lower(std::filesystem::path(name).extension().string());
  std::vector<std::uint8_t> bytes;
  if (ext == ".gif") {
    bytes =
        value_or_fail(name, formats::gif::encode_indexed(
                                width, height, shown->data(), levels8.data(),
                                look.transparent ? std::optional<std::uint8_t>(0) : std::nullopt));
  } else if (ext == ".bmp") {
    if (look.transparent) {
      fail(name, "a BMP holds no transparency; --transparent needs a PNG or GIF output");
    }
    bytes = formats::bmp::encode_indexed(width, height, shown->data(), levels8.data());
  } else {
    // PNG lists transparency by palette entry, and entries past the end of the list are opaque:
    // the single 0 clears index 0 and leaves 1 to 255 solid.
    const std::uint8_t clear[1] = {0};
    bytes = value_or_fail(
        name, formats::png::encode_indexed(width, height, *shown, levels8,
                                           look.transparent ? std::span<const std::uint8_t>(clear)
                                                            : std::span<const std::uint8_t>()));
  }
  return bytes;
}

void write_picture(const std::string& name, unsigned width, unsigned height,
                   const std::vector<std::uint8_t>& pixels, const Palette& levels8,
                   const PictureLook& look) {
  const std::vector<std::uint8_t> bytes =
      encode_picture(name, width, height, pixels, levels8, look);
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, bytes.data(), bytes.size());
  });
}

// To be applied once only: the result has the same type as the input, so nothing stops a second
// scaling.
Palette channels_of(const Palette& levels) {
  Palette levels8;
  for (std::size_t i = 0; i < kPaletteBytes; ++i) levels8[i] = channel_from_level(levels[i]);
  return levels8;
}

std::vector<std::uint8_t> encode_picture(const std::string& name, const Picture& picture,
                                         const PictureLook& look) {
  return encode_picture(name, picture.width, picture.height, picture.pixels,
                        channels_of(picture.palette), look);
}

void write_picture(const std::string& name, const Picture& picture, const PictureLook& look) {
  write_picture(name, picture.width, picture.height, picture.pixels, channels_of(picture.palette),
                look);
}

void write_pcx(const std::string& name, const Picture& picture) {
  constexpr unsigned kLargest = 65535;
  // encode_8bit hands back plain bytes, not a Result to pass through value_or_fail, so sides it
  // cannot store are refused beforehand.
  if (picture.width == 0 || picture.height == 0 || picture.width > kLargest ||
      picture.height > kLargest) {
    fail(name, "a " + size_text(picture.width, picture.height) +
                   " picture; a PCX file holds 1 to 65535 pixels a side");
  }
  Palette levels8;
  for (std::size_t i = 0; i < kPaletteBytes; ++i) {
    // PCX palettes are read back by dropping the two low bits, so level 63 has to land between 252
    // and 255 to return as 63.
    levels8[i] = channel_from_level(picture.palette[i]);
  }
  const std::vector<std::uint8_t> bytes = formats::pcx::encode_8bit(
      picture.width, picture.height, picture.pixels.data(), levels8.data());
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, bytes.data(), bytes.size());
  });
}

}  // namespace celconv
