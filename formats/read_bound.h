// How far a reader that takes a file in pieces (a pipe, a device, a file
// that may be huge) need read, told from its first bytes: a file is read no
// further than its format can need, so that a header claiming much costs
// nothing and a stream without end is cut off.
//
//   ReadBound b = formats::read_bound(first_bytes, max_pixels);
//   if (b.over_limit) refuse(b.claimed_pixels);   // a CEL, from its header
//   read on to b.bytes, and no further
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace formats {

// Enough of the start of any file to bound it: a PCX's or BMP's headers,
// a PNG's signature and header chunk.
inline constexpr std::size_t kBoundHeadBytes = 128;
// What is read of a file of no kind that claims a size.
inline constexpr std::size_t kOtherFileBytes = 16 * 1024 * 1024;

struct ReadBound {
  std::size_t bytes = kOtherFileBytes;  // at most this many are needed
  // A CEL's header claims more than max_pixels pixels: `bytes` then holds
  // its header, palette and max_pixels pixels, and `claimed_pixels` what
  // the header claims. Other formats are judged against the limit once read.
  bool over_limit = false;
  std::uint64_t claimed_pixels = 0;
};

// `head` is the file's first kBoundHeadBytes bytes, or all of a shorter one.
ReadBound read_bound(std::span<const std::uint8_t> head, std::uint64_t max_pixels);

}  // namespace formats
