// Palette files of paint programs and of other tools, in memory: the text
// palettes (GIMP's .gpl and JASC-PAL) and the bare 768-byte palette with
// 6-bit or 8-bit levels. Colours are 8-bit red, green, blue triples, at most
// 256 of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/result.h"

namespace formats {

using Colours = std::vector<std::uint8_t>;  // red, green, blue triples, 8 bits each

inline constexpr unsigned kMostPaletteEntries = 256;

bool looks_like_gpl(std::span<const std::uint8_t> bytes);
bool looks_like_jasc(std::span<const std::uint8_t> bytes);

// The colours of a GIMP palette: "GIMP Palette", optional Name: and
// Columns: lines and # comments, then lines of red green blue and a name.
Result<Colours> decode_gpl(std::span<const std::uint8_t> bytes);
// The colours of a JASC-PAL file: "JASC-PAL", "0100", the count, then one
// "red green blue" line per entry.
Result<Colours> decode_jasc(std::span<const std::uint8_t> bytes);

std::string encode_gpl(const Colours& colours, const std::string& name);
std::string encode_jasc(const Colours& colours);

// A bare 768-byte palette. With every byte 0-63 it is taken as the kit's
// 6-bit levels unless `force` says otherwise; when no level reaches 63 it
// may as well be a dark 8-bit palette, and `ambiguous` says so.
enum class RawLevels { kGuess, kSix, kEight };
struct RawPalette {
  std::vector<std::uint8_t> levels;  // the 768 bytes as they are
  bool six_bit = false;              // how they are to be taken
  bool ambiguous = false;
};
// Forced to 6 bits, a byte above 63 is refused.
Result<RawPalette> decode_raw(std::span<const std::uint8_t, 768> bytes, RawLevels force);

}  // namespace formats
