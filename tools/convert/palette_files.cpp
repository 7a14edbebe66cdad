/*
 * Tells what form a palette file has from its bytes, and writes a palette in one of five forms.
 * Reading ends in a PaletteFile that holds the colours twice, as 8-bit channels and as 6-bit
 * levels, so each form is written from the scale it needs. The tests in read_palette_file run in a
 * fixed order and the first match decides: exact size, then text palettes, then pictures. Output
 * bytes are complete in memory before the output is opened, so a failed encoding leaves an
 * existing file alone.
 */
#include "tools/convert/palette_files.h"

#include <algorithm>
#include <cctype>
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
#include "tools/convert/pictures.h"
#include "tools/convert/swatch.h"

namespace celconv {
namespace {

constexpr std::size_t kBarePaletteBytes = 768;

// A list of fewer than 256 colours leaves the rest of `kit` at the zeros it starts with: 16
// colours fill kit[0] to kit[47], and entries 16 to 255 stay black. The second bound keeps a
// longer list inside the array.
PaletteFile from_colours(formats::Colours colours, const std::string& form) {
  PaletteFile p;
  p.colours = std::move(colours);
  for (std::size_t i = 0; i < p.colours.size() && i < kPaletteBytes; ++i) {
    p.kit[i] = level_from_channel(p.colours[i]);
  }
  p.form = form;
  return p;
}

// An indexed picture's colour table, as the picture's own reader gave it.
PaletteFile from_raster(const std::string& name, const formats::Raster& r, const char* what) {
  if (!r.indexed) {
    fail(name, std::string("a ") + what + " picture without a palette (its pixels are colours)");
  }
  return from_colours(r.colours, std::string("the palette of a ") + what + " picture");
}

// Plain char may be signed, and tolower is undefined for negative values other than EOF, so each
// byte goes through unsigned char first.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The levels are kept as given and the channels derived from them, so writing the kit form gives
// the same bytes back.
PaletteFile palette_of_levels(const Palette& levels, const std::string& form) {
  PaletteFile p;
  p.kit = levels;
  for (std::uint8_t v : levels) p.colours.push_back(channel_from_level(v));
  p.form = form;
  return p;
}

PaletteFile read_palette_file(const std::string& name, formats::RawLevels levels,
                              std::uint64_t max_pixels) {
  const Input in = read_input(name, max_pixels);
  const Bytes b = in.bytes;
  // A bare palette has no header, so its size alone decides: content of exactly 768 bytes never
  // reaches the tests below.
  if (b.size() == kBarePaletteBytes) {
    const formats::RawPalette raw = value_or_fail(
        name, formats::decode_raw(std::span<const std::uint8_t, 768>(b.data(), 768), levels));
    if (raw.ambiguous) {
      warn(name,
           "768 bytes whose levels are all 0-63: taken as the kit's 6-bit levels "
           "(--levels 8 reads them as 8-bit levels)");
    }
    if (!raw.six_bit) return from_colours(raw.levels, "768 bytes of 8-bit levels");
    Palette kit;
    std::copy(raw.levels.begin(), raw.levels.end(), kit.begin());
    return palette_of_levels(kit, "the kit's 768 bytes of 6-bit levels");
  }
  if (formats::looks_like_gpl(b)) {
    return from_colours(value_or_fail(name, formats::decode_gpl(b)), "a GIMP palette");
  }
  if (formats::looks_like_jasc(b)) {
    return from_colours(value_or_fail(name, formats::decode_jasc(b)), "a JASC-PAL palette");
  }
  if (b.size() >= 2 && formats::read_u16(b.data()) == formats::cel::kMagic) {
    return palette_of_levels(decode_cel(name, b).palette, "the palette of a CEL picture");
  }
  if (formats::gif::looks_like(b)) {
    return from_raster(name, value_or_fail(name, formats::gif::decode(b)), "GIF");
  }
  if (formats::bmp::looks_like(b)) {
    return from_raster(name, value_or_fail(name, formats::bmp::decode(b)), "BMP");
  }
  if (!b.empty() && b[0] == formats::pcx::kManufacturer) {
    const formats::Raster r = decode_pcx_raster(name, in, max_pixels);
    PaletteFile p = from_raster(name, r, "PCX");
    // As the library reads a PCX palette: each 8-bit level divided by 4.
    for (std::size_t i = 0; i < p.colours.size() && i < kPaletteBytes; ++i) {
      // This replaces the levels from_raster worked out, while `colours` keeps the full 8 bits: a
      // channel of 130 gives level 32, and 255 gives 63.
      p.kit[i] = static_cast<std::uint8_t>(p.colours[i] >> 2);
    }
    return p;
  }
  if (formats::png::looks_like(b)) {
    // A swatch is read by its cells, whatever its palette holds (an editor
    // may have compacted it); any other indexed picture gives its palette.
    constexpr unsigned kLargest = 16384;
    const formats::Raster png = read_picture(
        name, kLargest, kLargest, "a palette picture is at most 16384 x 16384 pixels", max_pixels);
    try {
      return palette_of_levels(palette_from_swatch(png, name), "a palette swatch");
    } catch (const Failure&) {
      // Without a colour table there is nothing to fall back on, so the swatch reader's own
      // Failure goes on to the caller; an indexed picture carries on to its table below.
      if (!png.indexed) throw;
    }
    return from_colours(png.colours, "the palette of a PNG picture");
  }
  fail(name,
       "not a palette file: read are the kit's PAL (768 bytes of 6-bit levels), 768 bytes of "
       "8-bit levels, GIMP (.gpl) and JASC-PAL palettes, swatch pictures, and the palettes "
       "of CEL, PCX, PNG, GIF and BMP pictures");
}

std::optional<PaletteForm> palette_form(const std::string& word) {
  if (word == "kit") return PaletteForm::kKit;
  if (word == "8bit") return PaletteForm::kEightBit;
  if (word == "gpl") return PaletteForm::kGimp;
  if (word == "jasc") return PaletteForm::kJasc;
  if (word == "swatch") return PaletteForm::kSwatch;
  return std::nullopt;
}

// Only the last ending counts, in upper or lower case: Sky.PNG is a swatch, while sky.gpl.bak and
// a name without an ending get the kit's form.
PaletteForm form_for(const std::string& name) {
  const std::string ext = lower(std::filesystem::path(name).extension().string());
  if (ext == ".gpl") return PaletteForm::kGimp;
  if (ext == ".png") return PaletteForm::kSwatch;
  return PaletteForm::kKit;
}

void write_palette_file(const std::string& name, const PaletteFile& palette, PaletteForm form) {
  std::vector<std::uint8_t> bytes;
  switch (form) {
    case PaletteForm::kKit:
      bytes.assign(palette.kit.begin(), palette.kit.end());
      break;
    case PaletteForm::kEightBit:
      bytes = palette.colours;
      // The form has a fixed size, so a short list is padded with black: 16 colours are 48 bytes
      // and gain 720 zeros.
      bytes.resize(kBarePaletteBytes, 0);
      break;
    case PaletteForm::kGimp: {
      const std::string text =
          formats::encode_gpl(palette.colours, std::filesystem::path(name).stem().string());
      bytes.assign(text.begin(), text.end());
      break;
    }
    case PaletteForm::kJasc: {
      const std::string text = formats::encode_jasc(palette.colours);
      bytes.assign(text.begin(), text.end());
      break;
    }
    case PaletteForm::kSwatch:
      write_picture(name, swatch(palette.kit), {});
      // write_picture has already written the file; leaving by `break` would go on to write the
      // empty `bytes` over it.
      return;
  }
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, bytes.data(), bytes.size());
  });
}

}  // namespace celconv
