// The palette swatch: a picture of 16 x 16 cells, one palette entry each,
// that any paint program shows and edits.
#pragma once

#include "formats/picture.h"
#include "formats/raster.h"
#include "formats/result.h"

namespace formats {

// Entry k in row k / 16, column k % 16; kSwatchCell pixels a cell as
// written, 1 to kSwatchMaxCell as read.
inline constexpr unsigned kSwatchCells = 16;
inline constexpr unsigned kSwatchCell = 16;
inline constexpr unsigned kSwatchMaxCell = 256;

// A 256 x 256 picture of the palette, each cell coloured by its index.
Picture swatch(const Palette& palette);

// Reads a swatch back from a picture of any format: a square of 16 x 16
// cells of one colour each, whatever the picture's own palette holds. The
// cells' colours are brought to the nearest 6-bit levels.
Result<Palette> palette_from_swatch(const Raster& picture);

}  // namespace formats
