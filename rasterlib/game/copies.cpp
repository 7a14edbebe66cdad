// Rectangles between surfaces, clipped against the source and then the
// destination, each row one block copy.
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "rasterlib/game.h"
#include "rasterlib/game/window.h"
#include "rasterlib/primitives/row_kernels.h"

namespace rasterlib::game {

void copy_rect(const Surface& src, int src_x, int src_y, int width, int height, const Surface& dst,
               int dst_x, int dst_y, Colour0 zero) {
  if (!detail::drawable(src) || !detail::drawable(dst)) return;
  const detail::Window from = detail::clip(src_x, src_y, width, height, src);
  if (from.empty()) return;
  // The part of the source inside its surface, placed where it falls in the
  // destination, then cut to the destination.
  const detail::Window to =
      detail::clip(dst_x + from.skip_x, dst_y + from.skip_y, from.width, from.height, dst);
  if (to.empty()) return;
  const std::uint8_t* in =
      src.pixels + (from.row + to.skip_y) * src.pitch + from.x + static_cast<int>(to.skip_x);
  std::uint8_t* out = dst.pixels + to.offset(dst.pitch);
  const bool transparent = zero == Colour0::transparent;
  if (src.pixels != dst.pixels || src.pitch != dst.pitch) {
    const rows::Rows r{out, in, dst.pitch, src.pitch, to.width, to.height};
    transparent ? rows::kernels().cel(r) : rows::kernels().copy(r);
    return;
  }
  // Within one surface the rectangles may overlap: rows are taken in the
  // order that reads each before it is overwritten, each through a row
  // buffer so that a row overlapping itself moves whole.
  const bool downwards = out > in;
  const std::ptrdiff_t step = downwards ? -dst.pitch : dst.pitch;
  if (downwards) {
    in += std::ptrdiff_t{to.height - 1} * dst.pitch;
    out += std::ptrdiff_t{to.height - 1} * dst.pitch;
  }
  // A row of the frame fits on the stack; a wider surface's takes the heap.
  std::array<std::uint8_t, kWidth> frame_row;
  std::vector<std::uint8_t> wide_row;
  std::uint8_t* row = frame_row.data();
  if (to.width > kWidth) {
    wide_row.resize(static_cast<std::size_t>(to.width));
    row = wide_row.data();
  }
  for (int i = 0; i < to.height; ++i, in += step, out += step) {
    std::memcpy(row, in, static_cast<std::size_t>(to.width));
    const rows::Rows r{out, row, dst.pitch, 0, to.width, 1};
    transparent ? rows::kernels().cel(r) : rows::kernels().copy(r);
  }
}

void copy_rect(const std::uint8_t* src, int src_x, int src_y, int width, int height,
               std::uint8_t* dst, int dst_x, int dst_y, Colour0 zero) {
  // The source is only read; a Surface has one pointer type.
  copy_rect(Surface::frame(const_cast<std::uint8_t*>(src)), src_x, src_y, width, height,
            Surface::frame(dst), dst_x, dst_y, zero);
}

}  // namespace rasterlib::game
