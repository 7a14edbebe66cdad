// What the converter holds in memory between reading one file and writing
// another: a picture of colour indices with its palette of 6-bit levels, and
// the one way a conversion fails.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace celconv {

inline constexpr std::size_t kPaletteBytes = 768;  // 256 entries of red, green, blue
inline constexpr unsigned kPaletteEntries = 256;
inline constexpr unsigned kHighestLevel = 63;

using Palette = std::array<std::uint8_t, kPaletteBytes>;

struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> pixels;  // width x height indices, top row first
  Palette palette{};                 // 6-bit levels
};

// A conversion that cannot go on; the message names the file and, where a
// limit was passed, the limit. Nothing has been written when it is thrown
// before the output was committed.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& file, const std::string& why) {
  throw Failure(file + ": " + why);
}

}  // namespace celconv
