// Rectangles between frame buffers, clipped against the source and then the
// destination, each row one block copy.
#include <array>
#include <cstddef>
#include <cstring>

#include "rasterlib/game.h"
#include "rasterlib/game/window.h"
#include "rasterlib/primitives/row_kernels.h"

namespace rasterlib::game {

void copy_rect(const std::uint8_t* src, int src_x, int src_y, int width, int height,
               std::uint8_t* dst, int dst_x, int dst_y, Colour0 zero) {
  if (src == nullptr || dst == nullptr) return;
  const detail::Window from = detail::clip(src_x, src_y, width, height);
  if (from.empty()) return;
  // The part of the source inside its buffer, placed where it falls in the
  // destination, then cut to the destination.
  const detail::Window to =
      detail::clip(dst_x + from.skip_x, dst_y + from.skip_y, from.width, from.height);
  if (to.empty()) return;
  const std::uint8_t* in = src + (from.row + to.skip_y) * kWidth + from.x + to.skip_x;
  std::uint8_t* out = dst + to.offset();
  const bool transparent = zero == Colour0::transparent;
  if (src != dst) {
    const rows::Rows r{out, in, kWidth, kWidth, to.width, to.height};
    transparent ? rows::kernels().cel(r) : rows::kernels().copy(r);
    return;
  }
  // Within one buffer the rectangles may overlap: rows are taken in the
  // order that reads each before it is overwritten, each through a row
  // buffer so that a row overlapping itself moves whole.
  const bool downwards = out > in;
  const std::ptrdiff_t step = downwards ? -kWidth : kWidth;
  if (downwards) {
    in += std::ptrdiff_t{to.height - 1} * kWidth;
    out += std::ptrdiff_t{to.height - 1} * kWidth;
  }
  std::array<std::uint8_t, kWidth> row;
  for (int i = 0; i < to.height; ++i, in += step, out += step) {
    std::memcpy(row.data(), in, static_cast<std::size_t>(to.width));
    const rows::Rows r{out, row.data(), kWidth, 0, to.width, 1};
    transparent ? rows::kernels().cel(r) : rows::kernels().copy(r);
  }
}

}  // namespace rasterlib::game
