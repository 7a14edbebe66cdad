// The points that circle and ellipse plot, in the order they plot them.
//
// Written once over a plot callable taking (x, y): the drawing routines pass
// one that calls dot, tests pass one that records. The circle's values are
// 16-bit and the ellipse's running sums 32-bit, wrapping as such registers
// do; only the ellipse's set-up and its switch of regions multiply or divide.
#pragma once

#include <cstdint>

namespace rasterlib::shape_steps {

constexpr std::int16_t wrap16(int v) {
  return static_cast<std::int16_t>(v);
}
constexpr std::int32_t wrap32(std::int64_t v) {
  return static_cast<std::int32_t>(v);
}

// Midpoint ellipse in two regions: region 1 steps x and decides on y while
// the curve is flatter than 45 degrees, region 2 steps y down to 0 and
// decides on x. Every step plots its point before it decides, and a decision
// value of exactly 0 takes no diagonal step. px is always 2 b^2 x and py
// 2 a^2 y.
template <class Plot>
void ellipse_points(std::int16_t xc, std::int16_t yc, std::int16_t a, std::int16_t b, Plot&& plot) {
  // A negative b draws nothing. Tested here rather than left to the loops:
  // for large |a| and |b| the product 2 a^2 b wraps to a positive py, and with
  // b = -32768 (2 b^2 wrapping to -2^31) region 1 would then never end.
  if (b < 0) return;
  const std::int32_t a2 = wrap32(std::int64_t{a} * a);
  const std::int32_t b2 = wrap32(std::int64_t{b} * b);
  const std::int32_t two_a2 = wrap32(2 * std::int64_t{a2});
  const std::int32_t two_b2 = wrap32(2 * std::int64_t{b2});

  std::int16_t x = 0;
  std::int16_t y = b;
  std::int32_t d = wrap32(std::int64_t{b2} - wrap32(std::int64_t{a2} * b) + a2 / 4);
  std::int32_t px = 0;
  std::int32_t py = wrap32(std::int64_t{two_a2} * b);

  // The step's point comes in by value: read through the captures, x and y
  // would have to live in memory, and at -O2 the lambda stayed a call per step.
  // Inlined by force: clang left it a call for WebAssembly, reading xc, yc
  // and the plot's captures from memory at every point.
  auto plot4 = [&](std::int16_t x, std::int16_t y) __attribute__((always_inline)) {
    plot(wrap16(xc + x), wrap16(yc + y));
    plot(wrap16(xc - x), wrap16(yc + y));
    plot(wrap16(xc + x), wrap16(yc - y));
    plot(wrap16(xc - x), wrap16(yc - y));
  };

  while (px < py) {
    plot4(x, y);
    if (d > 0) {
      y = wrap16(y - 1);
      py = wrap32(std::int64_t{py} - two_a2);
      d = wrap32(std::int64_t{d} - py);
    }
    x = wrap16(x + 1);
    px = wrap32(std::int64_t{px} + two_b2);
    d = wrap32(std::int64_t{d} + b2 + px);
  }

  // Both divisions truncate toward zero, as the processor's do.
  const std::int32_t half_diff = wrap32(3 * (std::int64_t{a2} - b2)) / 2;
  d = wrap32(std::int64_t{d} + wrap32(std::int64_t{half_diff} - px - py) / 2);

  while (y >= 0) {
    plot4(x, y);
    if (d < 0) {
      x = wrap16(x + 1);
      px = wrap32(std::int64_t{px} + two_b2);
      d = wrap32(std::int64_t{d} + px);
    }
    y = wrap16(y - 1);
    py = wrap32(std::int64_t{py} - two_a2);
    d = wrap32(std::int64_t{d} + a2 - py);
  }
}

// Midpoint circle by octants. Radii below 21 go to the ellipse. The steps
// run x = 0 to 7r/10 (7r formed in 16 bits, the quotient truncated), each
// deciding on y first and then plotting its eight mirror points, so where the
// last step's y exceeds its x by 2 the diagonals keep one pixel unplotted.
template <class Plot>
void circle_points(std::int16_t xc, std::int16_t yc, std::int16_t r, Plot&& plot) {
  if (r < 21) {
    ellipse_points(xc, yc, r, r, plot);
    return;
  }
  std::int16_t x = 0;
  std::int16_t y = r;
  std::int16_t d = wrap16(2 - r);
  const std::int16_t end = wrap16(wrap16(7 * r) / 10 + 1);
  while (x < end) {
    const std::int16_t e1 = wrap16(2 * (x - y) + 5);
    const std::int16_t e2 = wrap16(2 * x + 3);
    if (d < 0) {
      d = wrap16(d + e2);
    } else {
      d = wrap16(d + e1);
      y = wrap16(y - 1);
    }
    plot(wrap16(xc + x), wrap16(yc - y));
    plot(wrap16(xc + x), wrap16(yc + y));
    plot(wrap16(xc - x), wrap16(yc - y));
    plot(wrap16(xc - x), wrap16(yc + y));
    plot(wrap16(xc - y), wrap16(yc + x));
    plot(wrap16(xc + y), wrap16(yc + x));
    plot(wrap16(xc - y), wrap16(yc - x));
    plot(wrap16(xc + y), wrap16(yc - x));
    x = wrap16(x + 1);
  }
}

}  // namespace rasterlib::shape_steps
