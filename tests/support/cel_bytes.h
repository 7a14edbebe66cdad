// CEL files built byte by byte for tests, independently of the kit's own
// definitions, so that a fault in those cannot hide itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "support/files.h"

namespace testsupport {

// 32-byte header (magic 19h 91h, width, height, x = y = 0, depth 8,
// compression 0, size width * height, reserved zero), palette, pixels.
inline Bytes cel_bytes(std::uint16_t width, std::uint16_t height, const Bytes& palette,
                       const Bytes& pixels) {
  // Sized whole and filled in place: inserting after a 32-byte start makes
  // GCC's optimiser warn of bounds that the insert never crosses.
  Bytes b(32 + palette.size() + pixels.size(), 0);
  auto put16 = [&](std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put16(0, 0x9119);
  put16(2, width);
  put16(4, height);
  b[10] = 8;
  std::uint32_t size = std::uint32_t{width} * height;
  put16(12, size & 0xFFFF);
  put16(14, size >> 16);
  std::copy(palette.begin(), palette.end(), b.begin() + 32);
  std::copy(pixels.begin(), pixels.end(),
            b.begin() + 32 + static_cast<std::ptrdiff_t>(palette.size()));
  return b;
}

// A CEL as another writer might leave it: magic, width and height, and every
// other byte, `pixels` pixel bytes included, set to `fill`.
inline Bytes cel_bytes_filled(std::uint16_t width, std::uint16_t height, std::size_t pixels,
                              std::uint8_t fill) {
  Bytes b = cel_bytes(width, height, Bytes(768, fill), Bytes(pixels, fill));
  for (std::size_t i = 6; i < 32; ++i) b[i] = fill;
  return b;
}

// `count` bytes that repeat only every 256 and differ from those of other seeds.
inline Bytes byte_pattern(std::size_t count, unsigned seed) {
  Bytes b(count);
  for (std::size_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>(i * 167 + seed * 29 + 3);
  return b;
}

}  // namespace testsupport
