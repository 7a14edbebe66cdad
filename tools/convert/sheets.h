// Sprite sheets: one picture cut into equal cells, row by row, or at the
// places a frame list gives, and a set of sprites laid out as one picture
// with the frame list that cuts it up again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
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

// Where one sprite lies on a sheet, as a frame list's line gives it.
struct Frame {
  std::string name;  // "000", "001", ...: a label; the order of lines is the set's
  unsigned x = 0, y = 0, width = 0, height = 0;
  std::size_t line = 0;  // where a list read back gave it, for messages
};

// The places lay_out_sheet gives the cells: each at the top left of its
// cell, as wide and tall as the sprite itself (0 x 0 for an empty one).
std::vector<Frame> sheet_frames(const std::vector<Cell>& cells, unsigned columns);

// The frame list's text: a comment line saying what it is, then one line a
// frame, "name x y width height".
std::string frame_list_text(const std::vector<Frame>& frames);

// A frame list read back: blank lines and lines beginning with '#' are
// skipped. A line that is not five fields (a name and four whole numbers),
// a side above 255 or more than 32,767 frames is refused, the message
// naming the list (`name`) and the line.
std::vector<Frame> parse_frame_list(std::string_view text, const std::string& name);

// The first `count` frames of `sheet` (all when count is 0), each cut at its
// place and size; a frame reaching past the sheet is refused, naming its
// line in the list `name`.
std::vector<Cell> cut_frames(const Picture& sheet, const std::vector<Frame>& frames,
                             std::size_t count, const std::string& name);

// Each cell cut to the smallest rectangle that holds its non-zero pixels;
// a cell of index 0 alone becomes 0 x 0, keeping its place in the set.
void trim_cells(std::vector<Cell>& cells);

// "16x24" to 16 and 24; false for anything else.
bool parse_grid(const std::string& text, unsigned& width, unsigned& height);

// `picture` enlarged `scale` times by repeating pixels; with `aspect`, rows
// repeated 6/5 times more, as the 4:3 monitor stretches the 320 x 200 mode.
using formats::enlarged;

}  // namespace celconv
