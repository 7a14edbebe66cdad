// The clipping of the game layer: a rectangle given in 64-bit whole values
// (so that a corner's sum or a scaled size never overflows) reduced to the
// part inside the surface drawn on. The last step is clip_rect_within
// itself, the library's one clipping rule; the reduction before it only
// brings the numbers into int range without changing which pixels are
// inside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rasterlib/clip.h"
#include "rasterlib/game.h"

namespace rasterlib::game::detail {

struct Window {
  int x = 0, row = 0;         // first column and row inside the surface
  int width = 0, height = 0;  // columns and rows inside; 0 when none
  long long skip_x = 0;       // columns cut from the rectangle's left
  long long skip_y = 0;       // rows cut from its top

  bool empty() const { return width <= 0 || height <= 0; }
  // The first pixel inside, on a surface whose rows are `pitch` bytes apart.
  std::ptrdiff_t offset(std::ptrdiff_t pitch) const { return row * pitch + x; }
};

// One axis: cuts whatever lies before 0 and beyond `limit`, keeping the cut
// from the start, so that the rest fits an int.
struct Span {
  long long start = 0, length = 0, cut = 0;
};

[[gnu::always_inline]] constexpr Span reduce(long long start, long long length, int limit) {
  Span s{start, length, 0};
  if (s.start < 0) {
    s.cut = -s.start;
    s.length -= s.cut;
    s.start = 0;
  }
  if (s.length > limit) s.length = limit;
  if (s.start >= limit || s.length <= 0) s.length = 0;
  return s;
}

[[gnu::always_inline]] constexpr Window clip(long long x, long long y, long long width,
                                             long long height, int limit_width = kWidth,
                                             int limit_height = kHeight) {
  Window w;
  if (width <= 0 || height <= 0 || limit_width <= 0 || limit_height <= 0) return w;
  const Span across = reduce(x, width, limit_width);
  const Span down = reduce(y, height, limit_height);
  if (across.length == 0 || down.length == 0) return w;
  const Clipped c = clip_rect_within(static_cast<int>(across.start), static_cast<int>(down.start),
                                     static_cast<int>(across.length), static_cast<int>(down.length),
                                     limit_width, limit_height);
  if (c.empty()) return w;
  w.x = c.x;
  w.row = c.row;
  w.width = c.width;
  w.height = c.height;
  w.skip_x = across.cut + c.skip_x;
  w.skip_y = down.cut + c.skip_y;
  return w;
}

// The rectangle clipped to the surface.
[[gnu::always_inline]] constexpr Window clip(long long x, long long y, long long width,
                                             long long height, const Surface& s) {
  return clip(x, y, width, height, s.width, s.height);
}

// Whether anything can be drawn on the surface at all.
constexpr bool drawable(const Surface& s) {
  return s.pixels != nullptr && s.width > 0 && s.height > 0 && s.pitch >= s.width;
}

inline std::uint8_t low_byte(int colour) {
  return static_cast<std::uint8_t>(colour);
}

}  // namespace rasterlib::game::detail
