// Sprite sheets: one picture cut into equal cells, row by row, and a set
// of sprites laid out as one picture.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "formats/encode.h"
#include "tools/convert/picture.h"

namespace celconv {

struct Cell {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

// The cells of `cell_width` x `cell_height` of `sheet`, left to right and
// top to bottom, the first `count` of them (all when count is 0). The
// sheet's sides must be whole multiples of the cell's.
std::vector<Cell> cut_sheet(const Picture& sheet, unsigned cell_width, unsigned cell_height,
                            std::size_t count, const std::string& name);

// The cells laid out `columns` to a row (0: as many as there are, at most
// 16) in cells as wide as the widest and as tall as the tallest; each at the
// top-left of its cell, the rest of the sheet colour 0.
Picture lay_out_sheet(const std::vector<Cell>& cells, unsigned columns, const Palette& palette,
                      const std::string& name);

// "16x24" to 16 and 24; false for anything else.
bool parse_grid(const std::string& text, unsigned& width, unsigned& height);

// `picture` enlarged `scale` times by repeating pixels; with `aspect`, rows
// repeated 6/5 times more, as the 4:3 monitor stretches the 320 x 200 mode.
using formats::enlarged;

}  // namespace celconv
