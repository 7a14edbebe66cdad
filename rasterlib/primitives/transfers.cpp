// Rectangle transfers between a pixel block and a frame buffer.
//
// The rectangle is clipped once; the pixel block is still stepped as if
// nothing had been cut, so a block row always starts width bytes after the
// one before. Opaque rows move as one memmove (a block or a frame buffer may
// live in display memory and overlap the screen); the transparent and
// inverted rows are worked in fixed lanes that the compiler vectorises.
#include <cstring>

#include "rasterlib/adapter.h"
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

// Bytes worked at once by the transparent and inverted rows. Copying a lane
// into locals first tells the compiler that source and destination do not
// overlap, and its fixed length needs no scalar epilogue, so the lane loop
// vectorises even under the cheap cost model of -O2.
constexpr int kLane = 32;

void cel_row(std::uint8_t* dst, const std::uint8_t* src, int n) {
  int j = 0;
  for (; j + kLane <= n; j += kLane) {
    std::uint8_t s[kLane];
    std::uint8_t d[kLane];
    std::memcpy(s, src + j, kLane);
    std::memcpy(d, dst + j, kLane);
    // A select rather than a branch, so the lane becomes a masked blend.
    for (int k = 0; k < kLane; ++k) d[k] = s[k] ? s[k] : d[k];
    std::memcpy(dst + j, d, kLane);
  }
  for (; j < n; ++j) {
    if (src[j]) dst[j] = src[j];
  }
}

void inv_row(std::uint8_t* dst, const std::uint8_t* src, int n) {
  int j = 0;
  for (; j + kLane <= n; j += kLane) {
    std::uint8_t s[kLane];
    std::memcpy(s, src + j, kLane);
    for (int k = 0; k < kLane; ++k) s[k] = static_cast<std::uint8_t>(~s[k]);
    std::memcpy(dst + j, s, kLane);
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
    std::memmove(dst, src, t.c.width);
  }
}

void get1(std::int16_t x, std::int16_t y, std::uint16_t WxH, std::uint8_t* block,
          const std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  std::uint8_t* dst = block + t.block_start;
  const std::uint8_t* src = fb + t.c.offset();
  for (int i = 0; i < t.c.height; ++i, dst += t.block_width, src += kWidth) {
    std::memmove(dst, src, t.c.width);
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
    std::memmove(dst, src, t.c.width);
  }
}

}  // namespace rasterlib
