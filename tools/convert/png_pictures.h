// Pictures of colour indices and palettes of 6-bit levels to and from PNG
// images: palettes scaled as colour_levels.h says, palettes built for PNGs
// that have none, and the palette swatch.
#pragma once

#include <string>
#include <vector>

#include "tools/convert/picture.h"
#include "tools/convert/png_files.h"

namespace celconv {

// An indexed PNG keeps its indices, its palette brought to the nearest
// 6-bit levels (entries it lacks are black). Any other PNG of at most 256
// colours gets a palette of its colours in increasing order of red, then
// green, then blue, each brought to the nearest 6-bit level; `limit` says
// what may hold no more than 256 colours when it has more.
Picture picture_from_png(const PngImage& png, const std::string& name, const std::string& limit);

// The pixels of `png` as indices into `palette`: an indexed PNG's own
// indices, or each colour brought to 6-bit levels and found in `palette`.
std::vector<std::uint8_t> indices_in_palette(const PngImage& png, const Palette& palette,
                                             const std::string& name);

// Writes `picture` as an indexed PNG with its palette scaled to 8 bits.
void write_png(const std::string& name, const Picture& picture);
// The PNG file write_png would write, in memory.
std::vector<std::uint8_t> encode_png(const std::string& name, const Picture& picture);
// Writes pixels as an indexed PNG with a palette of 8-bit levels as given.
void write_png(const std::string& name, unsigned width, unsigned height,
               const std::vector<std::uint8_t>& pixels, const Palette& levels8);

// The swatch: 16 x 16 cells of kSwatchCell x kSwatchCell pixels, entry k in
// row k / 16, column k % 16, each cell coloured by its index.
inline constexpr unsigned kSwatchCells = 16;
inline constexpr unsigned kSwatchCell = 16;
inline constexpr unsigned kSwatchMaxCell = 256;
Picture swatch(const Palette& palette);
// Reads a swatch back: a square of 16 x 16 cells of one colour each, the
// cells 1 to kSwatchMaxCell pixels on a side.
Palette palette_from_swatch(const PngImage& png, const std::string& name);

}  // namespace celconv
