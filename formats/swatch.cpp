/*
 * Draws a palette as a grid of flat cells and reads such a grid back into a palette. swatch writes
 * indices, so the colours come from the palette it attaches; palette_from_swatch compares actual
 * colours, so the picture's own index order does not matter. Both number the cells row by row from
 * the top left.
 */
#include "formats/swatch.h"

#include <string>

#include "base/colour.h"

namespace formats {
namespace {

using Rgb = std::uint32_t;  // red << 16 | green << 8 | blue, 8 bits each

Rgb rgb_at(const std::uint8_t* p) {
  return static_cast<Rgb>(p[0]) << 16 | static_cast<Rgb>(p[1]) << 8 | p[2];
}

}  // namespace

Picture swatch(const Palette& palette) {
  Picture p;
  p.width = p.height = kSwatchCells * kSwatchCell;
  p.palette = palette;
  p.pixels.resize(std::size_t{p.width} * p.height);
  for (unsigned y = 0; y < p.height; ++y) {
    std::uint8_t* row = p.pixels.data() + std::size_t{y} * p.width;
    for (unsigned x = 0; x < p.width; ++x) {
      // Pixel x = 35, y = 20 lies in row 1, column 2, and gets 1 x 16 + 2 = 18. The last cell
      // gives 255, which still fits a byte.
      row[x] = static_cast<std::uint8_t>((y / kSwatchCell) * kSwatchCells + x / kSwatchCell);
    }
  }
  return p;
}

Result<Palette> palette_from_swatch(const Raster& r) {
  const unsigned cell = r.width / kSwatchCells;
  // A width of 0 passes the remainder test, so cell == 0 is what refuses it.
  if (r.width != r.height || r.width % kSwatchCells != 0 || cell == 0 || cell > kSwatchMaxCell) {
    return Error{"a " + std::to_string(r.width) + " x " + std::to_string(r.height) +
                 " picture; a palette swatch is a square of 16 x 16 cells, each 1 to " +
                 std::to_string(kSwatchMaxCell) + " pixels on a side"};
  }
  // The colour of a pixel; an index past the picture's palette shows black.
  auto colour_at = [&](unsigned x, unsigned y) -> Rgb {
    const std::size_t i = std::size_t{y} * r.width + x;
    // Four bytes a pixel here; the alpha byte is not looked at.
    if (!r.indexed) return rgb_at(&r.pixels[4 * i]);
    const std::size_t k = r.pixels[i];
    // Tests the triple's last byte: with 30 colour bytes, index 9 ends at 29 and is read, while
    // index 10 gives black.
    return 3 * k + 2 < r.colours.size() ? rgb_at(&r.colours[3 * k]) : 0;
  };
  Palette palette{};
  for (unsigned k = 0; k < base::kPaletteEntries; ++k) {
    const unsigned x0 = (k % kSwatchCells) * cell;
    const unsigned y0 = (k / kSwatchCells) * cell;
    const Rgb c = colour_at(x0, y0);
    for (unsigned y = y0; y < y0 + cell; ++y) {
      for (unsigned x = x0; x < x0 + cell; ++x) {
        // Compares full 8-bit colours, before they are reduced to levels: two indices of equal
        // colour pass, and a difference of one step in a channel is refused.
        if (colour_at(x, y) != c) {
          return Error{"swatch cell " + std::to_string(k) + " (row " + std::to_string(k / 16) +
                       ", column " + std::to_string(k % 16) +
                       ") is not all one colour: a swatch's cells each hold one palette entry"};
        }
      }
    }
    palette[3 * k] = base::level_from_channel(static_cast<std::uint8_t>(c >> 16));
    palette[3 * k + 1] = base::level_from_channel(static_cast<std::uint8_t>(c >> 8));
    palette[3 * k + 2] = base::level_from_channel(static_cast<std::uint8_t>(c));
  }
  return palette;
}

}  // namespace formats
