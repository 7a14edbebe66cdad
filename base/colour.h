// 6-bit DAC levels and 8-bit colour channels: the one conversion each way,
// used by everything that turns the card's colours into a modern picture
// (the window, screenshots, the converter) or back.
//
//   channel = (level << 2) | (level >> 4)
//
// The six bits of the level, then its top two bits again: 0 becomes 0, 63
// becomes 255, and the 64 levels spread evenly over 0-255 (each within 1 of
// level * 255 / 63). The way back picks the nearest level,
//
//   level = (63 * channel + 127) / 255
//
// which gives every channel made by the first formula its level back
// exactly, so colours that came from the kit survive a round trip.
#pragma once

#include <cstdint>

#include "base/mode13h.h"

namespace base {

constexpr std::uint8_t channel_from_level(std::uint8_t level) {
  level &= kLevelMask;
  return static_cast<std::uint8_t>(level << 2 | level >> 4);
}

constexpr std::uint8_t level_from_channel(std::uint8_t channel) {
  return static_cast<std::uint8_t>((kHighestLevel * channel + 127u) / 255u);
}

}  // namespace base
