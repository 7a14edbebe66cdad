// Rectangle transfers between a pixel block and a frame buffer.
//
// The rectangle is clipped once; the pixel block is still stepped as if
// nothing had been cut, so a block row always starts width bytes after the
// one before. Opaque rows move as one block copy that allows overlap (a block
// or a frame buffer may live in display memory and overlap the screen); the transparent and
// inverted rows are worked in fixed lanes that the compiler vectorises.
#include <cstring>

#include "rasterlib/adapter.h"
#include "rasterlib/primitives/rows.h"
#include "rasterlib/rasterlib.h"

namespace rasterlib {
namespace {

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

// Bytes worked at once by the transparent and inverted rows: one vector of
// 16 bytes, which every x86-64 processor holds in a register. A lane is
// loaded whole before it is stored, so source and destination stay apart,
// and its fixed length needs no epilogue; as a vector type it stays in a
// register, where a local array would be written out to the stack.
constexpr int kLane = 16;
typedef std::uint8_t Lane __attribute__((vector_size(kLane)));

void cel_row(std::uint8_t* dst, const std::uint8_t* src, int n) {
  int j = 0;
  for (; j + kLane <= n; j += kLane) {
    Lane s, d;
    std::memcpy(&s, src + j, kLane);
    std::memcpy(&d, dst + j, kLane);
    // Where the block holds 0 the frame's byte stays: a mask, not a branch.
    d = (d & reinterpret_cast<Lane>(s == 0)) | s;
    std::memcpy(dst + j, &d, kLane);
  }
  for (; j < n; ++j) {
    if (src[j]) dst[j] = src[j];
  }
}

void inv_row(std::uint8_t* dst, const std::uint8_t* src, int n) {
  int j = 0;
  for (; j + kLane <= n; j += kLane) {
    Lane s;
    std::memcpy(&s, src + j, kLane);
    s = ~s;
    std::memcpy(dst + j, &s, kLane);
  }
  for (; j < n; ++j) dst[j] = static_cast<std::uint8_t>(~src[j]);
}

}  // namespace

void put1(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* block,
          std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  const std::uint8_t* src = block + t.block_start;
  std::uint8_t* dst = fb + t.c.offset();
  for (int i = 0; i < t.c.height; ++i, src += t.block_width, dst += kWidth) {
    rows::copy(dst, src, t.c.width);
  }
}

void get1(std::int16_t x, std::int16_t y, std::uint16_t WxH, std::uint8_t* block,
          const std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  std::uint8_t* dst = block + t.block_start;
  const std::uint8_t* src = fb + t.c.offset();
  for (int i = 0; i < t.c.height; ++i, dst += t.block_width, src += kWidth) {
    rows::copy(dst, src, t.c.width);
  }
}

void cel1(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* block,
          std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  const std::uint8_t* src = block + t.block_start;
  std::uint8_t* dst = fb + t.c.offset();
  for (int i = 0; i < t.c.height; ++i, src += t.block_width, dst += kWidth) {
    cel_row(dst, src, t.c.width);
  }
}

void inv1(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* block,
          std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  const std::uint8_t* src = block + t.block_start;
  std::uint8_t* dst = fb + t.c.offset();
  for (int i = 0; i < t.c.height; ++i, src += t.block_width, dst += kWidth) {
    inv_row(dst, src, t.c.width);
  }
}

void putblit(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  // The same offset in both buffers.
  const std::uint8_t* src = fb + t.c.offset();
  std::uint8_t* dst = adapter::screen() + t.c.offset();
  for (int i = 0; i < t.c.height; ++i, src += kWidth, dst += kWidth) {
    rows::copy(dst, src, t.c.width);
  }
}

}  // namespace rasterlib
