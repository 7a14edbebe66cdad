// Palettes, and the bare palette file (PAL).
//
// A palette is 768 bytes: entry k's red, green and blue at bytes 3k, 3k + 1
// and 3k + 2, each a 6-bit level 0-63; entry k is DAC register k. A PAL file
// is exactly those 768 bytes, with no header and no conversion. The CEL
// layout carries the same 768 bytes, and PCX carries them with 8-bit levels.
//
//   looks_like_bare(bytes)       exactly 768 bytes, the one thing a bare palette
//                                has to show for itself
//   check_levels(levels, whose)  every level at most 63, or why not
//   decode(bytes)                a PAL file: exactly 768 bytes of 6-bit levels
//   decode_leading(bytes)        the first 768 bytes of at least 768, levels as
//                                they are (what the library's load_PAL takes)
//   encode(palette)              the 768 bytes of a PAL file
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/mode13h.h"
#include "formats/result.h"

namespace formats {

using Palette = std::array<std::uint8_t, base::kPaletteBytes>;

namespace palette {

inline constexpr std::size_t kFileSize = base::kPaletteBytes;

// A bare palette has no header: its length is all there is to tell it by.
// Whether its levels are 6-bit or 8-bit is decode_raw's to say
// (palette_text.h).
constexpr bool looks_like_bare(std::span<const std::uint8_t> bytes) {
  return bytes.size() == kFileSize;
}

// `whose` names the palette in the message ("palette", "PNG palette"):
// "palette entry 3 has a level of 64; palette levels are 6-bit, 0-63".
Status check_levels(std::span<const std::uint8_t> levels, std::string_view whose);

Result<Palette> decode(std::span<const std::uint8_t> bytes);
Result<Palette> decode_leading(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode(const Palette& palette);

}  // namespace palette
}  // namespace formats
