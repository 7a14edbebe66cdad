/*
 * Moves a palette between raw bytes and the 768-byte array without converting a level. decode is
 * the strict way in: it tests the exact size, then the range through check_levels, and only then
 * lets decode_leading copy. Called directly, decode_leading asks for enough bytes and nothing
 * more, so levels above 63 pass through it.
 */
#include "formats/palette.h"

#include <algorithm>
#include <string>

namespace formats::palette {

Status check_levels(std::span<const std::uint8_t> levels, std::string_view whose) {
  const auto high = std::find_if(levels.begin(), levels.end(),
                                 [](std::uint8_t v) { return v > base::kHighestLevel; });
  if (high == levels.end()) return Done{};
  // The offset counts levels, three to an entry: a bad byte at offset 10 is reported as entry 3.
  const auto at = static_cast<std::size_t>(high - levels.begin());
  return Error{std::string(whose) + " entry " + std::to_string(at / 3) + " has a level of " +
               std::to_string(*high) + "; palette levels are 6-bit, 0-" +
               std::to_string(base::kHighestLevel)};
}

Result<Palette> decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kFileSize) {
    return Error{"a PAL file is exactly " + std::to_string(kFileSize) + " bytes; this one has " +
                 std::to_string(bytes.size())};
  }
  if (Status levels = check_levels(bytes, "palette"); !levels) return Error{levels.message()};
  return decode_leading(bytes);
}

Result<Palette> decode_leading(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kFileSize) {
    return Error{"a palette takes " + std::to_string(kFileSize) + " bytes; this one has " +
                 std::to_string(bytes.size())};
  }
  Palette p;
  std::copy_n(bytes.begin(), kFileSize, p.begin());
  return p;
}

std::vector<std::uint8_t> encode(const Palette& palette) {
  return {palette.begin(), palette.end()};
}

}  // namespace formats::palette
