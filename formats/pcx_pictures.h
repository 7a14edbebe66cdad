// PCX pictures of every common depth, decoded from memory, and 8-bit PCX
// pictures encoded into memory. The library's own PCX reader keeps to one
// 320 x 200 layout; this is what the converter reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/raster.h"

namespace formats::pcx {

// Read: 8 bits in 1 plane (256 colours, the palette the last 768 bytes of
// the file, with a note when its 0C marker is missing; greys when the file
// is too short to hold one), 8 bits in 3 planes (24-bit colour),
// 1 bit in 1 to 4 planes and 2 or 4 bits in 1 plane (colours from the
// header's 16-entry palette; a 1-bit picture whose two header entries are
// alike is black and white). Any picture window origin; lines padded to any
// bytes-per-line; run-length encoded or not. Runs may cross line ends.
Result<Raster> decode_any(std::span<const std::uint8_t> bytes);

// What a header claims, before anything is decoded: the picture's size and
// the bytes its lines take once unpacked. Nothing for a header cut off, a
// window that ends before it begins, or lines of other than a depth read
// or of fewer bytes than the width needs or far more (more than twice
// that and 16): decode_any refuses those from the header alone, and the
// lines of any other claim take at most a few times its pixels.
struct Claim {
  std::uint64_t width, height;
  std::uint64_t line_bytes;  // of every plane of a line together
};
std::optional<Claim> claim(std::span<const std::uint8_t> bytes);

// A run-length-encoded PCX of 8 bits in one plane, each line padded to an
// even number of bytes where that fits, with the 0C marker and `palette8`
// (256 entries of 8-bit red, green, blue) at the end. Width and height 1 to
// 65535; the window starts at (0, 0).
std::vector<std::uint8_t> encode_8bit(unsigned width, unsigned height, const std::uint8_t* pixels,
                                      const std::uint8_t* palette8);

}  // namespace formats::pcx
