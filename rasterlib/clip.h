// The clipping rule of rasterlib, as one routine. The rectangle routines
// (point, vline, fbox, the transfers put1, get1, cel1, inv1 and putblit, and
// each glyph of text) pass their rectangle through clip_rect, so that none of
// them touches a byte outside the 320 x 200 frame buffer, whatever its
// arguments. Everything else draws through these routines or the three below.
//
// Three routines clip by hand, as fast paths, and give exactly the pixels
// that clip_rect's rectangle would (hand_clip_test and line_test hold them
// against it over tables of edges and far-outside arguments):
//   dot    the 1 x 1 rectangle at (x, row): two unsigned compares. It is
//          called once per pixel of every circle and ellipse, and clip_rect
//          would add the right and bottom ends' sums and selects to each.
//   hline  the one-row rectangle of its ordered ends: the row once, then the
//          two ends against 0 and 320. A run is so short that each branch
//          of the general clip (the row's far end among them) shows in its
//          time.
//   line   each pixel on its own, as the 1 x 1 rectangle at (x, y) with y a
//          whole value: no rectangle holds a slanted line, and the walk has
//          to go on through the pixels it cuts so that the rest land where
//          they would have. A line with both ends inside skips the tests.
#pragma once

#include <cstdint>

#include "base/mode13h.h"

namespace rasterlib {

inline constexpr int kWidth = base::kScreenWidth;
inline constexpr int kHeight = base::kScreenHeight;
inline constexpr int kFrameBytes = static_cast<int>(base::kScreenBytes);

// The part of a rectangle that lies inside the frame buffer, and where that
// part starts inside the unclipped rectangle (so that a pixel block can be
// stepped as if nothing had been cut).
struct Clipped {
  int x = 0;       // first column inside the frame buffer
  int row = 0;     // first row inside the frame buffer
  int width = 0;   // columns inside; 0 when nothing is inside
  int height = 0;  // rows inside; 0 when nothing is inside
  int skip_x = 0;  // columns cut from the left of the rectangle
  int skip_y = 0;  // rows cut from the top of the rectangle

  constexpr bool empty() const { return width <= 0 || height <= 0; }
  constexpr int offset() const { return row * kWidth + x; }
};

// Clips the rectangle of `width` columns from column x and `height` rows from
// row `row` to a picture of `limit_width` x `limit_height` pixels. x and row
// may be negative or far outside; only the rows and columns inside survive.
// Sizes of 0 or less give an empty result.
constexpr Clipped clip_rect_within(int x, int row, int width, int height, int limit_width,
                                   int limit_height) {
  Clipped c;
  if (width <= 0 || height <= 0) return c;
  int x0 = x < 0 ? 0 : x;
  int y0 = row < 0 ? 0 : row;
  int x1 = x + width > limit_width ? limit_width : x + width;
  int y1 = row + height > limit_height ? limit_height : row + height;
  if (x0 >= x1 || y0 >= y1) return c;
  c.x = x0;
  c.row = y0;
  c.width = x1 - x0;
  c.height = y1 - y0;
  c.skip_x = x0 - x;
  c.skip_y = y0 - row;
  return c;
}

// The same rule on the 320 x 200 frame buffer.
constexpr Clipped clip_rect(int x, int row, int width, int height) {
  return clip_rect_within(x, row, width, height, kWidth, kHeight);
}

// The row that a y argument selects: only its low 8 bits count.
constexpr int row_of(std::int16_t y) {
  return static_cast<std::uint8_t>(y);
}

}  // namespace rasterlib
