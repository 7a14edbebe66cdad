// Pixels, horizontal and vertical runs and filled rectangles.
//
// Each routine turns its arguments into one rectangle, clips it once and then
// stores whole rows, in the row kernels' lanes or, for rows that lie end to
// end, as one memset: a start address per call, no call per pixel or row.
#include <algorithm>
#include <cstring>

#include "rasterlib/primitives/row_kernels.h"
#include "rasterlib/rasterlib.h"

namespace rasterlib {

std::uint16_t point(std::int16_t x, std::int16_t y, const std::uint8_t* fb) {
  Clipped c = clip_rect(x, row_of(y), 1, 1);
  return c.empty() ? 0 : fb[c.offset()];
}

void hline(std::int16_t x1, std::int16_t x2, std::int16_t y, std::int16_t colour,
           std::uint8_t* fb) {
  // The clip of a one-row rectangle, written out: a run is so short that
  // each branch of the general clip shows in its time.
  const int row = row_of(y);
  if (row >= kHeight) return;
  const int a = std::min(x1, x2);
  const int b = std::max(x1, x2) + 1;
  const int left = std::max(a, 0);
  const int right = std::min(b, kWidth);
  if (left >= right) return;
  // One indirect jump into the run of the lane width in use, which on
  // 16-byte lanes is the C library's fill itself.
  rows::run(fb + row * kWidth + left, right - left, static_cast<std::uint8_t>(colour));
}

void vline(std::int16_t x, std::int16_t y1, std::int16_t y2, std::int16_t colour,
           std::uint8_t* fb) {
  // The ends are ordered as whole 16-bit values; the start row is the low 8
  // bits of the upper end and the run goes down b - a + 1 rows from there.
  int a = std::min(y1, y2);
  int b = std::max(y1, y2);
  Clipped c = clip_rect(x, row_of(static_cast<std::int16_t>(a)), 1, b - a + 1);
  if (c.empty()) return;
  std::uint8_t* p = fb + c.offset();
  const std::uint8_t value = static_cast<std::uint8_t>(colour);
  for (int i = 0; i < c.height; ++i, p += kWidth) *p = value;
}

void fbox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour,
          std::uint8_t* fb) {
  // The row count is formed from the low bytes of both rows in 8-bit
  // arithmetic, so reversed rows give a count that wraps (and is clipped).
  int width = x2 - x1 + 1;
  int rows = static_cast<std::uint8_t>(row_of(y2) - row_of(y1) + 1);
  Clipped c = clip_rect(x1, row_of(y1), width, rows);
  if (c.empty()) return;
  std::uint8_t* p = fb + c.offset();
  const std::uint8_t value = static_cast<std::uint8_t>(colour);
  // Full-width rows lie end to end: one fill for all of them.
  if (c.width == kWidth) {
    std::memset(p, value, static_cast<std::size_t>(kWidth) * c.height);
    return;
  }
  rows::kernels().fill({p, nullptr, kWidth, 0, c.width, c.height}, value);
}

}  // namespace rasterlib
