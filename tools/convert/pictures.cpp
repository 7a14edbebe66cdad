#include "tools/convert/pictures.h"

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
                             const std::string& limit) {
  const std::vector<std::uint8_t> bytes = read_whole_file(name);
  const Bytes b = bytes;
  if (formats::png::looks_like(b)) {
    return value_or_fail(name, formats::png::decode_raster(b, max_width, max_height, limit));
  }
  formats::Raster r;
  if (formats::gif::looks_like(b)) {
    r = with_note(name, value_or_fail(name, formats::gif::decode(b)));
  } else if (formats::bmp::looks_like(b)) {
    r = with_note(name, value_or_fail(name, formats::bmp::decode(b)));
  } else if (b.size() >= 2 && formats::read_u16(b.data()) == formats::cel::kMagic) {
    r = raster_of(decode_cel(name, b));
  } else if (!b.empty() && b[0] == formats::pcx::kManufacturer) {
    r = with_note(name, value_or_fail(name, formats::pcx::decode_any(b)));
  } else {
    fail(name, "not a PNG file (nor a GIF, BMP, PCX or CEL picture)");
  }
  check_size(name, r, max_width, max_height, limit);
  return r;
}

Picture kit_picture(const formats::Raster& raster, const std::string& name,
                    const ColourChoice& choice, const Palette* fallback, const std::string& limit) {
  MatchRules rules;
  rules.nearest = choice.nearest;
  rules.opaque_zero = choice.opaque_zero;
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
  return std::move(m.picture);
}

void write_picture(const std::string& name, unsigned width, unsigned height,
                   const std::vector<std::uint8_t>& pixels, const Palette& levels8,
                   const PictureLook& look) {
  if (width == 0 || height == 0) {
    fail(name, "a picture file cannot hold a picture of " + size_text(width, height) +
                   " pixels: each side must be at least 1");
  }
  const std::vector<std::uint8_t>* shown = &pixels;
  Picture big;
  if (look.scale > 1 || look.aspect) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels = pixels;
    big = enlarged(p, look.scale, look.aspect);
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
    const std::uint8_t clear[1] = {0};
    bytes = value_or_fail(
        name, formats::png::encode_indexed(width, height, *shown, levels8,
                                           look.transparent ? std::span<const std::uint8_t>(clear)
                                                            : std::span<const std::uint8_t>()));
  }
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, bytes.data(), bytes.size());
  });
}

void write_picture(const std::string& name, const Picture& picture, const PictureLook& look) {
  Palette levels8;
  for (std::size_t i = 0; i < kPaletteBytes; ++i) {
    levels8[i] = channel_from_level(picture.palette[i]);
  }
  write_picture(name, picture.width, picture.height, picture.pixels, levels8, look);
}

void write_pcx(const std::string& name, const Picture& picture) {
  constexpr unsigned kLargest = 65535;
  if (picture.width == 0 || picture.height == 0 || picture.width > kLargest ||
      picture.height > kLargest) {
    fail(name, "a " + size_text(picture.width, picture.height) +
                   " picture; a PCX file holds 1 to 65535 pixels a side");
  }
  Palette levels8;
  for (std::size_t i = 0; i < kPaletteBytes; ++i) {
    levels8[i] = channel_from_level(picture.palette[i]);
  }
  const std::vector<std::uint8_t> bytes = formats::pcx::encode_8bit(
      picture.width, picture.height, picture.pixels.data(), levels8.data());
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, bytes.data(), bytes.size());
  });
}

}  // namespace celconv
