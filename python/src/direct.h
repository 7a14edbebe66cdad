// The converter's steps on inputs held in memory, for the module's direct
// calls: the same limits, messages and colour choices as the command line
// (the reading and the choices are formats/load.h's), without a temporary
// file or a run of the command line between Python and the loader. What a
// step warns of is gathered in a Warnings, every failure is a
// celconv::Failure naming the input as the converter names it.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/encode.h"
#include "formats/load.h"
#include "formats/original.h"
#include "python/src/inputs.h"
#include "tools/convert/options.h"

namespace rasterkit_py {

// The limits each command states in its messages, as the converter states them.
extern const std::string kCelSize;
extern const std::string kCelColours;
extern const std::string kSwatchSize;
extern const std::string kPcxSize;
extern const std::string kPictureColours;
extern const std::string kSpriteSize;
extern const std::string kSheetSize;

// A command's keyword options as its command line's options would set them:
// nearest=True is --nearest, max_pixels=10 is --max-pixels 10, False and
// None leave an option out; palette may also be a Palette or 768 bytes. An
// option the command does not take, or a value the option refuses, is the
// command line's ValueError.
struct CallOptions {
  celconv::Settings settings;
  std::optional<formats::LoadedPalette> palette;  // --palette, read
  std::string palette_label;                      // its name in the messages
  // original=: a Picture, or a picture or RSD file (its bytes kept for a
  // sheet, whose set is laid over the grid).
  std::shared_ptr<formats::HeldOriginal> original;
  std::vector<std::uint8_t> original_bytes;
  std::string original_name;
};
CallOptions call_options(const std::string& command, pybind11::dict options, Warnings& warnings);

// Pictures of any kind the loader reads, as png-to-cel reads them (width,
// height and `limit` the largest taken).
formats::LoadedRaster load_raster(const InputBytes& in, const celconv::Settings& s,
                                  unsigned max_side, const std::string& limit, Warnings& warnings);
// A PCX of any depth, as pcx-to-cel reads it.
formats::LoadedRaster load_pcx(const InputBytes& in, const celconv::Settings& s,
                               Warnings& warnings);
// The picture in the kit's indices, its colours chosen as the options say.
formats::Picture kit_picture(const formats::LoadedRaster& raster, const std::string& name,
                             const CallOptions& o, const formats::Palette* fallback,
                             const std::string& limit, Warnings& warnings);
// The same, free to take the raster's pixels rather than copy them.
formats::Picture kit_picture(formats::LoadedRaster&& raster, const std::string& name,
                             const CallOptions& o, const formats::Palette* fallback,
                             const std::string& limit, Warnings& warnings);

formats::Picture decode_cel(const InputBytes& in);
// The kit's PAL: exactly 768 bytes of 6-bit levels.
formats::Palette decode_pal(const InputBytes& in);
// A palette file of any form, as --palette and pal-convert read one.
formats::LoadedPalette load_palette(const InputBytes& in, formats::RawLevels levels,
                                    std::uint64_t max_pixels, Warnings& warnings);
// The picture of a swatch, as png-to-pal reads it.
formats::Palette swatch_palette(const InputBytes& in, const celconv::Settings& s,
                                Warnings& warnings);

// Where an output goes: a path, or bytes given back (None), named in
// messages as the converter names it ('<bytes>' for bytes); `format_name`
// is what its format is told from: the path, or the command's own word for
// the output ("out.png").
struct Output {
  pybind11::object path;
  std::string name;
  std::string format_name;
};
Output output_to(pybind11::object path, const std::string& word);
// A palette file in the form asked or told by the output's ending.
std::vector<std::uint8_t> palette_file(const Output& out, const formats::LoadedPalette& p,
                                       std::optional<formats::PaletteForm> form);

}  // namespace rasterkit_py
