// BMP pictures from memory and 8-bit indexed BMPs into memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/raster.h"

namespace formats::bmp {

// Read: uncompressed pictures of 1, 4 or 8 bits with their colour table
// (kept as the indices and colours they are), of 24 bits, and of 16 or 32
// bits plain or with bit-field masks (an alpha mask is kept); bottom-up or
// top-down; the old 12-byte header and the 40, 52, 56, 108 and 124-byte
// ones. Run-length encoded 8-bit and 4-bit pictures too (see bmp_rle.h),
// pixels their stream leaves alone being index 0; other compressions are
// refused by name.
Result<Raster> decode(std::span<const std::uint8_t> bytes);

// "RLE8", "JPEG" and so on for the header's compression field; "none" for
// 0, and "" for a number no BMP writer uses.
const char* compression_name(std::uint32_t compression);

// An uncompressed 8-bit BMP with a 256-entry colour table made from
// `palette8` (256 entries of 8-bit red, green, blue).
std::vector<std::uint8_t> encode_indexed(unsigned width, unsigned height,
                                         const std::uint8_t* pixels, const std::uint8_t* palette8);

bool looks_like(std::span<const std::uint8_t> bytes);

// The pixels begin after the headers, the colour table and the masks, a
// few kilobytes at most; an offset past this is refused from the header,
// so that it cannot have the bytes up to it read and kept.
inline constexpr std::uint32_t kMostPixelOffset = 1024 * 1024;

// What the headers claim before anything is decoded: the picture's size,
// and the bytes the file needs for it (for run-length pixels, the most a
// stream of two-byte codes takes). Nothing for headers cut off, of an
// unknown kind, or with fields no BMP holds (a depth other than 1, 4, 8,
// 16, 24 or 32 bits, pixels past kMostPixelOffset): the decoder refuses
// those from the header alone.
struct Claim {
  std::uint64_t width, height;
  std::uint64_t file_bytes;
};
std::optional<Claim> claim(std::span<const std::uint8_t> bytes);

// The headers' fields as stored, for people to read (the info command).
struct Header {
  std::uint32_t info_bytes = 0;        // the info header's length: 12, 40, 52, 56, 108 or 124
  std::int64_t width = 0, height = 0;  // height negative for a top-down picture
  unsigned bits = 0;
  std::uint32_t compression = 0;
  bool top_down = false;
  // Red, green, blue and alpha (0 when the header has no room for it), when
  // the pixels are bit fields.
  std::optional<std::array<std::uint32_t, 4>> masks;
};
// Nothing for headers cut off or of an unknown kind.
std::optional<Header> read_header(std::span<const std::uint8_t> bytes);
// "core", "info", "info with RGB masks", "info with RGBA masks",
// "version 4", "version 5"; "unknown" for any other length.
const char* header_name(std::uint32_t info_bytes);

}  // namespace formats::bmp
