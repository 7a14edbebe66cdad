// The sizes that every layer of the kit shares with the VGA's mode 13h: the
// 320 x 200 screen of one byte a pixel, and the palette of 256 entries of
// red, green and blue, each a 6-bit level 0-63, that the DAC shows it through.
// Everything else takes these numbers from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kScreenBytes = std::size_t{kScreenWidth} * kScreenHeight;

inline constexpr unsigned kPaletteEntries = 256;
inline constexpr std::size_t kPaletteBytes = 3 * kPaletteEntries;  // red, green, blue

inline constexpr std::uint8_t kHighestLevel = 63;  // a DAC level has 6 bits
inline constexpr std::uint8_t kLevelMask = kHighestLevel;

}  // namespace base
