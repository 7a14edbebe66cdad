// Rectangle outlines, filled rectangles, circles and ellipses, drawn only
// through the pixel primitives (which clip), so nothing here touches the
// frame buffer's bytes itself.
#include <utility>

#include "rasterlib/rasterlib.h"
#include "rasterlib/sprites/shape_steps.h"

namespace rasterlib {

void box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour,
         std::uint8_t* fb) {
  // hline and vline order their own ends, so any two opposite corners do.
  hline(x1, x2, y1, colour, fb);
  hline(x1, x2, y2, colour, fb);
  vline(x1, y1, y2, colour, fb);
  vline(x2, y1, y2, colour, fb);
}

void filled_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                std::int16_t colour, std::uint8_t* fb) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  fbox(x1, y1, x2, y2, colour, fb);
}

// The plots hold their colour and frame by value and are inlined by force, so
// that every point is a store from registers (clang for WebAssembly kept them
// calls that read both through a pointer).
void circle(std::int16_t xc, std::int16_t yc, std::int16_t r, std::int16_t colour,
            std::uint8_t* fb) {
  shape_steps::circle_points(
      xc, yc, r, [ colour, fb ](std::int16_t x, std::int16_t y) __attribute__((always_inline)) {
        dot(x, y, colour, fb);
      });
}

void ellipse(std::int16_t xc, std::int16_t yc, std::int16_t a, std::int16_t b, std::int16_t colour,
             std::uint8_t* fb) {
  shape_steps::ellipse_points(
      xc, yc, a, b, [ colour, fb ](std::int16_t x, std::int16_t y) __attribute__((always_inline)) {
        dot(x, y, colour, fb);
      });
}

}  // namespace rasterlib
