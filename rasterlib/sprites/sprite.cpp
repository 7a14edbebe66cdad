// SPRITE: a pixel block and its size word. Each drawing method is one
// rectangle transfer with the sprite's own fields.
#include <utility>

#include "rasterlib/rasterlib.h"

namespace rasterlib {

std::int16_t SPRITE::allocate(std::uint8_t width, std::uint8_t height) {
  WxH = static_cast<std::uint16_t>(width << 8 | height);
  // One byte past the pixels, so that even a 0 x 0 sprite holds a block.
  spr = static_cast<std::uint8_t*>(far_heap::obtain(std::size_t{width} * height + 1));
  return spr != nullptr ? 1 : 0;
}

void SPRITE::free() {
  far_heap::release(spr);
  spr = nullptr;
  WxH = 0;
}

SPRITE::SPRITE(SPRITE&& other) noexcept
    : spr(std::exchange(other.spr, nullptr)), WxH(std::exchange(other.WxH, 0)) {}

SPRITE& SPRITE::operator=(SPRITE&& other) noexcept {
  if (this != &other) {
    free();
    spr = std::exchange(other.spr, nullptr);
    WxH = std::exchange(other.WxH, 0);
  }
  return *this;
}

// Without a block nothing is read or written, whatever the size says.
void SPRITE::cel_put_sprite(std::int16_t x, std::int16_t y, std::uint8_t* fb) const {
  if (spr) cel1(x, y, WxH, spr, fb);
}

void SPRITE::block_put_sprite(std::int16_t x, std::int16_t y, std::uint8_t* fb) const {
  if (spr) put1(x, y, WxH, spr, fb);
}

void SPRITE::inverse_put_sprite(std::int16_t x, std::int16_t y, std::uint8_t* fb) const {
  if (spr) inv1(x, y, WxH, spr, fb);
}

void SPRITE::get_sprite(std::int16_t x, std::int16_t y, const std::uint8_t* fb) {
  if (spr) get1(x, y, WxH, spr, fb);
}

}  // namespace rasterlib
