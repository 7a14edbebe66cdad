// Rectangle transfers between a pixel block and a frame buffer.
//
// The rectangle is clipped once; the pixel block is still stepped as if
// nothing had been cut, so a block row always starts width bytes after the
// one before. Opaque rows move as one memcpy; the transparent and inverted
// rows are plain byte loops that the compiler vectorises.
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

}  // namespace

void put1(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* block,
          std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  const std::uint8_t* src = block + t.block_start;
  std::uint8_t* dst = fb + t.c.offset();
  for (int i = 0; i < t.c.height; ++i, src += t.block_width, dst += kWidth) {
    std::memcpy(dst, src, t.c.width);
  }
}

void get1(std::int16_t x, std::int16_t y, std::uint16_t WxH, std::uint8_t* block,
          const std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  std::uint8_t* dst = block + t.block_start;
  const std::uint8_t* src = fb + t.c.offset();
  for (int i = 0; i < t.c.height; ++i, dst += t.block_width, src += kWidth) {
    std::memcpy(dst, src, t.c.width);
  }
}

void cel1(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* block,
          std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  const std::uint8_t* src = block + t.block_start;
  std::uint8_t* dst = fb + t.c.offset();
  const int n = t.c.width;
  for (int i = 0; i < t.c.height; ++i, src += t.block_width, dst += kWidth) {
    // A select rather than a branch, so the row becomes a masked blend.
    for (int j = 0; j < n; ++j) dst[j] = src[j] ? src[j] : dst[j];
  }
}

void inv1(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* block,
          std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  const std::uint8_t* src = block + t.block_start;
  std::uint8_t* dst = fb + t.c.offset();
  const int n = t.c.width;
  for (int i = 0; i < t.c.height; ++i, src += t.block_width, dst += kWidth) {
    for (int j = 0; j < n; ++j) dst[j] = static_cast<std::uint8_t>(~src[j]);
  }
}

void putblit(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* fb) {
  Transfer t = plan(x, y, WxH);
  if (t.c.empty()) return;
  std::uint8_t* screen = adapter::screen();
  const int start = t.c.offset();
  for (int i = 0; i < t.c.height; ++i) {
    const int at = start + i * kWidth;
    std::memcpy(screen + at, fb + at, t.c.width);
  }
}

}  // namespace rasterlib
