/*
 * Joins the palette coding of formats/ to named files: input is read within a bound, decoded, and
 * its warnings printed, while output is encoded in full before it is written.
 */
#include "tools/convert/palette_files.h"

#include <filesystem>

#include "tools/convert/kit_files.h"
#include "tools/convert/output_file.h"
#include "tools/convert/pictures.h"

namespace celconv {

PaletteFile palette_of_levels(const Palette& levels, const std::string& form) {
  return formats::palette_of_levels(levels, form);
}

PaletteFile read_palette_file(const std::string& name, formats::RawLevels levels,
                              std::uint64_t max_pixels) {
  const Input in = read_input(name, max_pixels);
  formats::PaletteOptions o;
  o.levels = levels;
  // ~0u is the largest unsigned value, so in effect the sides are unlimited and the pixel count
  // alone bounds a picture read for its palette.
  o.limits = limits_for(~0u, ~0u, "", max_pixels);
  o.limits.cut_at_bound = in.longer;
  PaletteFile p = value_or_fail(name, formats::load_palette(in.bytes, o));
  for (const std::string& w : p.warnings) warn(name, w);
  return p;
}

PaletteForm form_for(const std::string& name) {
  return formats::palette_form_for(name);
}

void write_palette_file(const std::string& name, const PaletteFile& palette, PaletteForm form) {
  // The encoder is also given the file's name without folder or last ending: "out/game.gpl" passes
  // "game".
  const std::vector<std::uint8_t> bytes = value_or_fail(
      name, formats::encode_palette(palette, form, std::filesystem::path(name).stem().string()));
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, bytes.data(), bytes.size());
  });
}

}  // namespace celconv
