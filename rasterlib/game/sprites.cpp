// Pixel blocks at any int position: plain, mirrored and scaled puts. Rows
// go through the row kernels' copy (every byte) or transparent copy (every
// byte but 0); a mirrored or scaled row is first laid out in a row buffer,
// a piece of kWidth columns at a time, so that a surface of any width takes
// the same buffer on the stack. Each routine's body is inlined into both of
// its forms, so that the frame-buffer form works with the frame's sizes as
// constants, as it did before surfaces: a call through the surface form cost
// it a fifth more per sprite.
#include <algorithm>
#include <array>
#include <cstddef>

#include "rasterlib/game.h"
#include "rasterlib/game/window.h"
#include "rasterlib/primitives/row_kernels.h"
#include "rasterlib/rasterlib.h"

namespace rasterlib::game {
namespace {

using detail::clip;
using detail::Window;

using RowBuffer = std::array<std::uint8_t, kWidth>;
constexpr int kPiece = kWidth;

void transfer(const rows::Rows& r, Colour0 zero) {
  if (zero == Colour0::transparent) {
    rows::kernels().cel(r);
  } else {
    rows::kernels().copy(r);
  }
}

[[gnu::always_inline]] inline bool drawable(int width, int height, const std::uint8_t* block,
                                            const Surface& to) {
  return width > 0 && height > 0 && block != nullptr && detail::drawable(to);
}

[[gnu::always_inline]] inline void put_rows(int x, int y, int width, int height,
                                            const std::uint8_t* block, bool upside_down,
                                            Colour0 zero, const Surface& to) {
  if (!drawable(width, height, block, to)) return;
  const Window w = clip(x, y, width, height, to);
  if (w.empty()) return;
  const long long first_row = upside_down ? height - 1 - w.skip_y : w.skip_y;
  const std::ptrdiff_t step = upside_down ? -std::ptrdiff_t{width} : std::ptrdiff_t{width};
  const rows::Rows r{to.pixels + w.offset(to.pitch),
                     block + first_row * width + w.skip_x,
                     to.pitch,
                     step,
                     w.width,
                     w.height};
  transfer(r, zero);
}

[[gnu::always_inline]] inline void put_mirrored(int x, int y, int width, int height,
                                                const std::uint8_t* block, bool upside_down,
                                                Colour0 zero, const Surface& to) {
  if (!drawable(width, height, block, to)) return;
  const Window w = clip(x, y, width, height, to);
  if (w.empty()) return;
  RowBuffer mirrored;
  // The leftmost column drawn is the block's column width - 1 - skip_x.
  const long long last_column = width - 1 - w.skip_x;
  std::uint8_t* out = to.pixels + w.offset(to.pitch);
  for (int i = 0; i < w.height; ++i, out += to.pitch) {
    const long long row = upside_down ? height - 1 - (w.skip_y + i) : w.skip_y + i;
    const std::uint8_t* end = block + row * width + last_column + 1;
    for (int done = 0; done < w.width; done += kPiece) {
      const int n = std::min(kPiece, w.width - done);
      std::reverse_copy(end - done - n, end - done, mirrored.begin());
      transfer(rows::Rows{out + done, mirrored.data(), to.pitch, 0, n, 1}, zero);
    }
  }
}

[[gnu::always_inline]] inline void scaled(int x, int y, int width, int height,
                                          const std::uint8_t* block, int factor, Colour0 zero,
                                          const Surface& to) {
  if (!drawable(width, height, block, to) || factor < 1) return;
  const long long k = factor;
  const Window w = clip(x, y, k * width, k * height, to);
  if (w.empty()) return;
  // One piece of a row of the visible columns, each source pixel repeated
  // factor times, is laid out once and stored for every row of the surface
  // that source row covers.
  RowBuffer wide;
  long long row = w.skip_y / k;
  long long rows_left_of_this_one = k - w.skip_y % k;
  std::uint8_t* out = to.pixels + w.offset(to.pitch);
  for (int done = 0; done < w.height; ++row) {
    const int count = static_cast<int>(std::min<long long>(rows_left_of_this_one, w.height - done));
    const std::uint8_t* source = block + row * width + w.skip_x / k;
    long long phase = w.skip_x % k;
    for (int across = 0; across < w.width; across += kPiece) {
      const int n = std::min(kPiece, w.width - across);
      for (int i = 0; i < n; ++i) {
        wide[static_cast<std::size_t>(i)] = *source;
        if (++phase == k) phase = 0, ++source;
      }
      transfer(rows::Rows{out + across, wide.data(), to.pitch, 0, n, count}, zero);
    }
    out += std::ptrdiff_t{count} * to.pitch;
    done += count;
    rows_left_of_this_one = k;
  }
}

}  // namespace

void put(int x, int y, int width, int height, const std::uint8_t* block, const Surface& to) {
  put_rows(x, y, width, height, block, false, Colour0::opaque, to);
}

void put_transparent(int x, int y, int width, int height, const std::uint8_t* block,
                     const Surface& to) {
  put_rows(x, y, width, height, block, false, Colour0::transparent, to);
}

void put_flipped(int x, int y, int width, int height, const std::uint8_t* block, Flip flip,
                 Colour0 zero, const Surface& to) {
  const bool upside_down = flip == Flip::vertical || flip == Flip::both;
  if (flip == Flip::horizontal || flip == Flip::both) {
    put_mirrored(x, y, width, height, block, upside_down, zero, to);
  } else {
    put_rows(x, y, width, height, block, upside_down, zero, to);
  }
}

void put_scaled(int x, int y, int width, int height, const std::uint8_t* block, int factor,
                Colour0 zero, const Surface& to) {
  scaled(x, y, width, height, block, factor, zero, to);
}

void put(int x, int y, int width, int height, const std::uint8_t* block, std::uint8_t* fb) {
  put_rows(x, y, width, height, block, false, Colour0::opaque, Surface::frame(fb));
}

void put_transparent(int x, int y, int width, int height, const std::uint8_t* block,
                     std::uint8_t* fb) {
  put_rows(x, y, width, height, block, false, Colour0::transparent, Surface::frame(fb));
}

void put_flipped(int x, int y, int width, int height, const std::uint8_t* block, Flip flip,
                 Colour0 zero, std::uint8_t* fb) {
  const bool upside_down = flip == Flip::vertical || flip == Flip::both;
  if (flip == Flip::horizontal || flip == Flip::both) {
    put_mirrored(x, y, width, height, block, upside_down, zero, Surface::frame(fb));
  } else {
    put_rows(x, y, width, height, block, upside_down, zero, Surface::frame(fb));
  }
}

void put_scaled(int x, int y, int width, int height, const std::uint8_t* block, int factor,
                Colour0 zero, std::uint8_t* fb) {
  scaled(x, y, width, height, block, factor, zero, Surface::frame(fb));
}

void put(int x, int y, const SPRITE& sprite, std::uint8_t* fb) {
  put(x, y, sprite.get_width(), sprite.get_height(), sprite.spr, fb);
}

void put_transparent(int x, int y, const SPRITE& sprite, std::uint8_t* fb) {
  put_transparent(x, y, sprite.get_width(), sprite.get_height(), sprite.spr, fb);
}

void put_flipped(int x, int y, const SPRITE& sprite, Flip flip, Colour0 zero, std::uint8_t* fb) {
  put_flipped(x, y, sprite.get_width(), sprite.get_height(), sprite.spr, flip, zero, fb);
}

void put_scaled(int x, int y, const SPRITE& sprite, int factor, Colour0 zero, std::uint8_t* fb) {
  put_scaled(x, y, sprite.get_width(), sprite.get_height(), sprite.spr, factor, zero, fb);
}

}  // namespace rasterlib::game
