// Rectangle transfers between a pixel block and a frame buffer.
//
// The rectangle is clipped once; the pixel block is still stepped as if
// nothing had been cut, so a block row always starts width bytes after the
// one before. A block or a frame buffer may live in display memory, inside
// the screen or inside each other, so each transfer first asks whether its
// source and destination rows can share a byte at all. When they cannot,
// which is nearly always, the rows go through the row kernels in the widest
// lanes the processor has; when they can, the rows are worked one after the
// other in the order that has always defined the result.
#include <cstdint>
#include <cstring>

#include "rasterlib/adapter.h"
#include "rasterlib/primitives/row_kernels.h"
#include "rasterlib/rasterlib.h"

namespace rasterlib {
namespace {

using rows::Rows;

struct Transfer {
  Clipped c;
  int block_width;
  int block_start;  // byte of the block that lands on the first clipped pixel
};

Transfer plan(std::int16_t x, std::int16_t y, std::uint16_t WxH) {
  int width = WxH >> 8;
  int height = WxH & 0xFF;
  Clipped c = clip_rect(x, row_of(y), width, height);
  return {c, width, c.skip_y * width + c.skip_x};
}

Rows block_to_frame(const Transfer& t, const std::uint8_t* block, std::uint8_t* fb) {
  return {fb + t.c.offset(), block + t.block_start, kWidth, t.block_width, t.c.width, t.c.height};
}

Rows frame_to_block(const Transfer& t, std::uint8_t* block, const std::uint8_t* fb) {
  return {block + t.block_start, fb + t.c.offset(), t.block_width, kWidth, t.c.width, t.c.height};
}

// Whether the bytes from the first row's start to the last row's end share
// any byte between source and destination: a coarse test, once per transfer.
bool can_overlap(const Rows& r) {
  auto end = [&r](const std::uint8_t* p, std::ptrdiff_t step) {
    return reinterpret_cast<std::uintptr_t>(p) + (r.height - 1) * step + r.width;
  };
  const auto d = reinterpret_cast<std::uintptr_t>(r.dst);
  const auto s = reinterpret_cast<std::uintptr_t>(r.src);
  return s < end(r.dst, r.dst_step) && d < end(r.src, r.src_step);
}

// Rows that may overlap, top row first, each moved as if through a copy of
// itself.
void move_rows(const Rows& r) {
  std::uint8_t* d = r.dst;
  const std::uint8_t* s = r.src;
  for (int i = 0; i < r.height; ++i, d += r.dst_step, s += r.src_step) std::memmove(d, s, r.width);
}

// The transparent and inverted rows where they may overlap: 16-byte lanes
// left to right, each loaded whole before it is stored, then the bytes left.
constexpr int kLane = 16;
typedef std::uint8_t Lane __attribute__((vector_size(kLane)));

void cel_rows_in_order(const Rows& r) {
  std::uint8_t* dst = r.dst;
  const std::uint8_t* src = r.src;
  for (int i = 0; i < r.height; ++i, dst += r.dst_step, src += r.src_step) {
    int j = 0;
    for (; j + kLane <= r.width; j += kLane) {
      Lane s, d;
      std::memcpy(&s, src + j, kLane);
      std::memcpy(&d, dst + j, kLane);
      d = (d & reinterpret_cast<Lane>(s == 0)) | s;
      std::memcpy(dst + j, &d, kLane);
    }
    for (; j < r.width; ++j) {
      if (src[j]) dst[j] = src[j];
    }
  }
}

void inv_rows_in_order(const Rows& r) {
  std::uint8_t* dst = r.dst;
  const std::uint8_t* src = r.src;
  for (int i = 0; i < r.height; ++i, dst += r.dst_step, src += r.src_step) {
    int j = 0;
    for (; j + kLane <= r.width; j += kLane) {
      Lane s;
      std::memcpy(&s, src + j, kLane);
      s = ~s;
      std::memcpy(dst + j, &s, kLane);
    }
    for (; j < r.width; ++j) dst[j] = static_cast<std::uint8_t>(~src[j]);
  }
}

void copy(const Rows& r) {
  if (can_overlap(r)) {
    move_rows(r);
  } else {
    rows::kernels().copy(r);
  }
}

}  // namespace

void put1(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* block,
          std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (!t.c.empty()) copy(block_to_frame(t, block, fb));
}

void get1(std::int16_t x, std::int16_t y, std::uint16_t WxH, std::uint8_t* block,
          const std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (!t.c.empty()) copy(frame_to_block(t, block, fb));
}

void cel1(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* block,
          std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  const Rows r = block_to_frame(t, block, fb);
  if (can_overlap(r)) {
    cel_rows_in_order(r);
  } else {
    rows::kernels().cel(r);
  }
}

void inv1(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* block,
          std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  const Rows r = block_to_frame(t, block, fb);
  if (can_overlap(r)) {
    inv_rows_in_order(r);
  } else {
    rows::kernels().inv(r);
  }
}

void putblit(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  // The same offset in both buffers.
  copy(
      {adapter::screen() + t.c.offset(), fb + t.c.offset(), kWidth, kWidth, t.c.width, t.c.height});
}

}  // namespace rasterlib
