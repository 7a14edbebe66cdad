// Lines, circles and ellipses on surfaces: the library's walks (the same
// steps as rasterlib::line, circle and ellipse), each point stored when it
// lies inside the surface.
#include "rasterlib/game.h"
#include "rasterlib/game/window.h"
#include "rasterlib/primitives/line_steps.h"
#include "rasterlib/sprites/shape_steps.h"

namespace rasterlib::game {
namespace {

// A point store for the walks: its rows and columns are whole values.
struct Pen {
  std::uint8_t* pixels;
  int width, height;
  std::ptrdiff_t pitch;
  std::uint8_t value;

  void operator()(std::int16_t x, std::int16_t y) const __attribute__((always_inline)) {
    if (x >= 0 && x < width && y >= 0 && y < height) pixels[y * pitch + x] = value;
  }
};

Pen pen(const Surface& to, int colour) {
  return {to.pixels, to.width, to.height, to.pitch, detail::low_byte(colour)};
}

}  // namespace

void draw_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, int colour,
               const Surface& to) {
  if (!detail::drawable(to)) return;
  line_steps::line_points(x1, y1, x2, y2, pen(to, colour));
}

void draw_circle(std::int16_t xc, std::int16_t yc, std::int16_t r, int colour, const Surface& to) {
  if (!detail::drawable(to)) return;
  shape_steps::circle_points(xc, yc, r, pen(to, colour));
}

void draw_ellipse(std::int16_t xc, std::int16_t yc, std::int16_t a, std::int16_t b, int colour,
                  const Surface& to) {
  if (!detail::drawable(to)) return;
  shape_steps::ellipse_points(xc, yc, a, b, pen(to, colour));
}

}  // namespace rasterlib::game
