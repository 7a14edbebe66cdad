// The pictures that screenshot_child draws, so that the test can tell what
// each of its screenshots must show.
#pragma once

#include <cstdint>

namespace testsupport {

// Asymmetric and different in every row, so that a flipped, shifted or
// transposed picture shows.
inline std::uint8_t scene_a(int x, int y) {
  return static_cast<std::uint8_t>(x * 3 + y * 101 + (x * y >> 4));
}
inline std::uint8_t scene_b(int x, int y) {
  return static_cast<std::uint8_t>((x ^ (y * 5)) + y);
}

// The register the child changes while scene A is up, and to what.
inline constexpr std::uint8_t kChangedRegister = 7;
inline constexpr std::uint8_t kChangedLevels[3] = {63, 1, 40};

}  // namespace testsupport
