// The video BIOS's 8 x 8 character set: all 256 characters of the PC's set,
// 8 bytes each, character c at bytes 8c to 8c + 7, top row first, bit 7 the
// leftmost pixel. Interrupt 10h AX=1130h hands it out as firmware hands out
// its ROM font.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

inline constexpr int kGlyphSize = 8;
inline constexpr std::size_t kFontBytes = 256 * kGlyphSize;

extern const std::array<std::uint8_t, kFontBytes> kFont8x8;

}  // namespace pc
