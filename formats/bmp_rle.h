// The run-length encoded pixels of 8-bit and 4-bit BMPs. The stream is a
// list of two-byte codes: a count of 1 to 255 and a value repeat the value
// (for 4 bits, its two nibbles in turn); a count of 0 escapes: 0 ends the
// row, 1 ends the picture, 2 moves right and up by the next two bytes, and
// 3 to 255 give that many pixels stored as they are, padded to an even
// number of bytes. Rows run bottom-up unless the height says top-down.
#pragma once

#include <cstdint>
#include <span>

#include "formats/result.h"

namespace formats::bmp {

inline constexpr std::uint32_t kRle8 = 1;
inline constexpr std::uint32_t kRle4 = 2;

// The most pixels one byte of runs covers: 255 of them in a two-byte code.
inline constexpr std::uint64_t kMostPixelsPerRunByte = 128;
// A picture this small is decoded whatever its stream, since a stream may
// end it early or move over much of it; a larger one needs at least a byte
// of stream for every kMostPixelsPerRunByte of its pixels, so that a few
// bytes cannot claim a vast picture's memory.
inline constexpr std::uint64_t kPixelsWithoutStreamBound = std::uint64_t{1} << 22;

// Fills `pixels`, width x height indices top row first that are 0 on entry,
// from `stream`. A run is cut at its row's end, as other readers cut it;
// pixels stored as they are, or a move, that would pass the row's end or
// the picture's top are refused, as is a stream that ends before the
// picture does without saying so. Pixels the stream leaves alone stay 0.
Status decode_rle(std::span<const std::uint8_t> stream, bool four_bits, unsigned width,
                  unsigned height, bool top_down, std::uint8_t* pixels);

}  // namespace formats::bmp
