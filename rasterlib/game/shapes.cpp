// Pixels, runs and boxes at any int position: each a filled rectangle
// through the game layer's clip, its rows stored by the row kernels' fill.
#include <algorithm>

#include "rasterlib/game.h"
#include "rasterlib/game/window.h"
#include "rasterlib/primitives/row_kernels.h"

namespace rasterlib::game {
namespace {

using detail::clip;
using detail::Window;

// Inlined into both forms of each routine, so that the frame-buffer form
// works with the frame's sizes as constants.
[[gnu::always_inline]] inline void fill_rect(long long x, long long y, long long width,
                                             long long height, int colour, const Surface& to) {
  if (!detail::drawable(to)) return;
  // Negative or oversized positions are settled here: x = -3 with width 10 leaves columns 0 to 6,
  // a width of 7.
  const Window w = clip(x, y, width, height, to);
  if (w.empty()) return;
  // A fill reads no source, hence the null pointer and the source pitch of 0.
  const rows::Rows r{to.pixels + w.offset(to.pitch), nullptr, to.pitch, 0, w.width, w.height};
  // Just the low 8 bits of the colour are stored, so 256 writes 0 and -1 writes 255.
  rows::kernels().fill(r, detail::low_byte(colour));
}

// The corners in order, as 64-bit values so that their distance never overflows.
struct Corners {
  // Both ends belong to the shape, so a width is right - left + 1. From the lowest int to the
  // highest that is 4294967296, more than a 32-bit int holds.
  long long left, top, right, bottom;
};

Corners ordered(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

[[gnu::always_inline]] inline void plot_on(int x, int y, int colour, const Surface& to) {
  if (!detail::drawable(to)) return;
  // The bounds are tested before the address is formed; rows lie pitch bytes apart, which may be
  // more than width.
  if (x >= 0 && x < to.width && y >= 0 && y < to.height)
    to.pixels[y * to.pitch + x] = detail::low_byte(colour);
}

[[gnu::always_inline]] inline void hrun_on(int x1, int x2, int y, int colour, const Surface& to) {
  const Corners c = ordered(x1, y, x2, y);
  // Equal ends give a width of 1, so the run is a single pixel.
  fill_rect(c.left, c.top, c.right - c.left + 1, 1, colour, to);
}

[[gnu::always_inline]] inline void vrun_on(int x, int y1, int y2, int colour, const Surface& to) {
  const Corners c = ordered(x, y1, x, y2);
  fill_rect(c.left, c.top, 1, c.bottom - c.top + 1, colour, to);
}

// Any two opposite corners will do: (9, 7) to (2, 3) becomes left 2, top 3 and fills 8 columns by
// 5 rows.
[[gnu::always_inline]] inline void fill_box_on(int x1, int y1, int x2, int y2, int colour,
                                               const Surface& to) {
  const Corners c = ordered(x1, y1, x2, y2);
  fill_rect(c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1, colour, to);
}

// Each edge is clipped by itself, so an edge outside the surface is not drawn and the box stays
// open there.
[[gnu::always_inline]] inline void outline_box_on(int x1, int y1, int x2, int y2, int colour,
                                                  const Surface& to) {
  const Corners c = ordered(x1, y1, x2, y2);
  const long long across = c.right - c.left + 1;
  fill_rect(c.left, c.top, across, 1, colour, to);
  // A box one row high is already complete; going on would store that row twice.
  if (c.bottom == c.top) return;
  fill_rect(c.left, c.bottom, across, 1, colour, to);
  // The sides between the two rows, so that no pixel is stored twice.
  const long long between = c.bottom - c.top - 1;
  // For rows 10 to 11 between is 0, and clip returns an empty window, so no side is stored.
  fill_rect(c.left, c.top + 1, 1, between, colour, to);
  // In a box one column wide both sides are the same column, already stored by the line before.
  if (c.right != c.left) fill_rect(c.right, c.top + 1, 1, between, colour, to);
}

}  // namespace

void plot(int x, int y, int colour, const Surface& to) {
  plot_on(x, y, colour, to);
}

// Stored values read back as 0 to 255, so -1 can't be mistaken for a colour.
int pixel(int x, int y, const Surface& from) {
  if (!detail::drawable(from) || x < 0 || x >= from.width || y < 0 || y >= from.height) return -1;
  return from.pixels[y * from.pitch + x];
}

void hrun(int x1, int x2, int y, int colour, const Surface& to) {
  hrun_on(x1, x2, y, colour, to);
}

void vrun(int x, int y1, int y2, int colour, const Surface& to) {
  vrun_on(x, y1, y2, colour, to);
}

void fill_box(int x1, int y1, int x2, int y2, int colour, const Surface& to) {
  fill_box_on(x1, y1, x2, y2, colour, to);
}

void outline_box(int x1, int y1, int x2, int y2, int colour, const Surface& to) {
  outline_box_on(x1, y1, x2, y2, colour, to);
}

void plot(int x, int y, int colour, std::uint8_t* fb) {
  plot_on(x, y, colour, Surface::frame(fb));
}

// Both columns come before the row, whereas vrun takes its column first; all are ints, so swapped
// arguments still compile.
void hrun(int x1, int x2, int y, int colour, std::uint8_t* fb) {
  hrun_on(x1, x2, y, colour, Surface::frame(fb));
}

void vrun(int x, int y1, int y2, int colour, std::uint8_t* fb) {
  vrun_on(x, y1, y2, colour, Surface::frame(fb));
}

void fill_box(int x1, int y1, int x2, int y2, int colour, std::uint8_t* fb) {
  fill_box_on(x1, y1, x2, y2, colour, Surface::frame(fb));
}

void outline_box(int x1, int y1, int x2, int y2, int colour, std::uint8_t* fb) {
  outline_box_on(x1, y1, x2, y2, colour, Surface::frame(fb));
}

}  // namespace rasterlib::game
