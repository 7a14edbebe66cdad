// The pixels that line draws, in the order it draws them, as (x, y) pairs.
//
// The same error-term walk as line.cpp's, written over a plot callable for
// surfaces other than the 320 x 200 frame buffer, whose walk steps byte
// offsets instead: the distances are 16-bit values that wrap as 16-bit
// values do, the pixel count is |major| + 1 as a 16-bit count, and x and y
// wrap as 16-bit values along the way. surface_test holds the two walks to the
// same pixels.
#pragma once

#include <cstdint>

namespace rasterlib::line_steps {

template <class Plot>
void line_points(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Plot&& plot) {
  auto wrap16 = [](int v) { return static_cast<std::int16_t>(v); };
  std::int16_t y_dir = 1;
  std::int16_t x_dir = 1;
  std::int16_t ady = wrap16(y2 - y1);
  if (ady < 0) {
    y_dir = -1;
    ady = wrap16(-ady);
  }
  std::int16_t adx = wrap16(x2 - x1);
  if (adx < 0) {
    x_dir = -1;
    adx = wrap16(-adx);
  }
  std::int16_t x = x1;
  std::int16_t y = y1;
  std::int16_t error = 0;
  if (adx > ady) {
    const int count = static_cast<std::uint16_t>(adx + 1);
    for (int i = 0; i < count; ++i) {
      plot(x, y);
      x = wrap16(x + x_dir);
      error = wrap16(error + ady);
      if (error > 0) {
        error = wrap16(error - adx);
        y = wrap16(y + y_dir);
      }
    }
  } else {
    const int count = static_cast<std::uint16_t>(ady + 1);
    for (int i = 0; i < count; ++i) {
      plot(x, y);
      y = wrap16(y + y_dir);
      error = wrap16(error + adx);
      if (error > 0) {
        error = wrap16(error - ady);
        x = wrap16(x + x_dir);
      }
    }
  }
}

}  // namespace rasterlib::line_steps
