// CEL image files: the one picture format that every program of the kit reads and writes.
//
// Layout (all multi-byte fields little-endian):
//
//   offset  size  field
//        0     2  magic 0x9119 (bytes 19h 91h)
//        2     2  width in pixels
//        4     2  height in rows
//        6     2  x position (written as 0)
//        8     2  y position (written as 0)
//       10     1  depth, bits per pixel (8)
//       11     1  compression (0 = none)
//       12     4  size of the pixel block: width * height
//       16    16  reserved; writers leave them 0, readers ignore them
//       32   768  palette: 256 entries of red, green, blue, 6-bit levels 0-63
//      800   w*h  pixel block, row-major, top row first
//
// Every reader and writer of CEL files takes its offsets from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cel {

inline constexpr std::uint16_t kMagic = 0x9119;

inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kWidthOffset = 2;
inline constexpr std::size_t kHeightOffset = 4;
inline constexpr std::size_t kXOffset = 6;
inline constexpr std::size_t kYOffset = 8;
inline constexpr std::size_t kDepthOffset = 10;
inline constexpr std::size_t kCompressionOffset = 11;
inline constexpr std::size_t kSizeOffset = 12;
inline constexpr std::size_t kReservedOffset = 16;

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kPaletteOffset = kHeaderSize;
inline constexpr std::size_t kPaletteSize = 768;
inline constexpr std::size_t kPixelOffset = kPaletteOffset + kPaletteSize;

inline constexpr std::uint8_t kDepth = 8;
inline constexpr std::uint8_t kCompressionNone = 0;

// Length of a CEL file holding a width x height picture.
constexpr std::size_t file_size(std::size_t width, std::size_t height) {
  return kPixelOffset + width * height;
}

// Little-endian field access on a byte buffer.
constexpr std::uint16_t read_u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
constexpr std::uint32_t read_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
constexpr void write_u16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
constexpr void write_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The 32 header bytes of an uncompressed 8-bit picture at position (0, 0),
// reserved bytes zero.
struct Header {
  std::uint8_t bytes[kHeaderSize] = {};
};

constexpr Header make_header(std::uint16_t width, std::uint16_t height) {
  Header h;
  write_u16(h.bytes + kMagicOffset, kMagic);
  write_u16(h.bytes + kWidthOffset, width);
  write_u16(h.bytes + kHeightOffset, height);
  write_u16(h.bytes + kXOffset, 0);
  write_u16(h.bytes + kYOffset, 0);
  h.bytes[kDepthOffset] = kDepth;
  h.bytes[kCompressionOffset] = kCompressionNone;
  write_u32(h.bytes + kSizeOffset, static_cast<std::uint32_t>(width) * height);
  return h;
}

}  // namespace cel
