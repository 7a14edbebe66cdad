// 6-bit palette levels and 8-bit PNG colour channels: the one conversion
// each way.
//
//   channel = (level << 2) | (level >> 4)
//
// The level's six bits followed by its top two bits again: 0 becomes 0, 63
// becomes 255, and the 64 levels spread evenly over 0-255. The way back,
//
//   level = (63 * channel + 127) / 255
//
// is the level whose channel is nearest (where two are equally near, the one
// nearer channel * 63 / 255), so every channel the first formula makes gets
// its level back exactly and a palette that came from the kit survives a
// round trip through PNG.
#pragma once

#include <cstdint>

namespace celconv {

constexpr std::uint8_t channel_from_level(std::uint8_t level) {
  level &= 0x3F;
  return static_cast<std::uint8_t>(level << 2 | level >> 4);
}

constexpr std::uint8_t level_from_channel(std::uint8_t channel) {
  return static_cast<std::uint8_t>((63u * channel + 127u) / 255u);
}

}  // namespace celconv
