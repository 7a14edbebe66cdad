// Whole-frame helpers of the sprites module: clearing, pointer normalising
// and the rectangle copy to the screen with separate sizes.
#include <cstring>

#include "rasterlib/rasterlib.h"

namespace rasterlib {

void clear(std::uint8_t* fb) {
  std::memset(fb, 0, kFrameBytes);
}

FarPtr RFP(FarPtr p) {
  return {static_cast<std::uint16_t>(p.seg + (p.off >> 4)),
          static_cast<std::uint16_t>(p.off & 0x000F)};
}

void partial_blit(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                  const std::uint8_t* fb) {
  putblit(x, y,
          static_cast<std::uint16_t>(static_cast<std::uint8_t>(width) << 8 |
                                     static_cast<std::uint8_t>(height)),
          fb);
}

}  // namespace rasterlib
