// CEL image files: the one picture format that every program of the kit reads
// and writes.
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
// Bytes after the pixel block are ignored. Every reader and writer of CEL
// files takes its offsets from here.
//
//   looks_like(bytes)    begins with the magic (the kind test, formats/kind.h)
//   read_fields(bytes)   the header as stored (magic checked, 32 bytes present)
//   view(bytes)          where the picture lies, once magic, header, palette and
//                        pixels are all there; depth, compression and levels
//                        are not looked at (the library's load_CEL reads so)
//   decode(bytes)        an 8-bit uncompressed picture with a palette of 6-bit
//                        levels, checked in full
//   encode(picture)      the file of a picture of at most 65535 x 65535
//   make_header(w, h)    the 32 header bytes the kit writes
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/bytes.h"
#include "formats/picture.h"
#include "formats/result.h"

namespace formats::cel {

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
inline constexpr std::size_t kPaletteSize = base::kPaletteBytes;
inline constexpr std::size_t kPixelOffset = kPaletteOffset + kPaletteSize;

inline constexpr std::uint8_t kDepth = 8;
inline constexpr std::uint8_t kCompressionNone = 0;
inline constexpr unsigned kLargestSide = 65535;  // what the 16-bit fields hold

// Length of a CEL file holding a width x height picture.
constexpr std::size_t file_size(std::size_t width, std::size_t height) {
  return kPixelOffset + width * height;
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

struct Fields {
  unsigned width = 0, height = 0, x = 0, y = 0, depth = 0, compression = 0;
  std::uint32_t size = 0;
  std::array<std::uint8_t, kHeaderSize - kReservedOffset> reserved{};
};

struct View {
  unsigned width = 0, height = 0;
  std::span<const std::uint8_t> palette;  // 768 bytes
  std::span<const std::uint8_t> pixels;   // width x height bytes
};

// True when the bytes begin with the magic; they may be cut off anywhere after.
constexpr bool looks_like(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && read_u16(bytes.data() + kMagicOffset) == kMagic;
}

Result<Fields> read_fields(std::span<const std::uint8_t> bytes);
Result<View> view(std::span<const std::uint8_t> bytes);
Result<Picture> decode(std::span<const std::uint8_t> bytes);
Result<std::vector<std::uint8_t>> encode(const Picture& picture);

// ---------------------------------------------------------------------------
// inspect(bytes): what a reader meets in a CEL file, region by region, without
// refusing anything. The tools word their own refusals and set their own
// limits on the size; this says what the bytes hold so that none of them
// reads an offset itself. A file whose inspection has no fault is one that
// view() takes, and the reverse.

// The regions of the layout in file order. kNone, last, is where bytes that
// are cut off in no region end, so that order compares as file position does.
enum class Region { kMagic, kSize, kHeader, kPalette, kPixels, kNone };

// The first thing in the bytes that stops a reader. A file too short to
// give its width and height is only that, whatever its first bytes are.
enum class Fault {
  kNone,          // header, palette and every pixel are there
  kNoSize,        // cut off before the width and height are complete
  kWrongMagic,    // the first two bytes are not 19h 91h
  kCutInHeader,   // the header is not all there
  kCutInPalette,  // the palette is not all there
  kCutInPixels,   // the pixel block is not all there
};

struct Inspection {
  Fault fault = Fault::kNone;
  Region cut_in = Region::kNone;  // the region the bytes end in, whatever the magic
  std::size_t length = 0;         // of the bytes inspected
  bool magic = false;             // they begin with the magic
  Fields fields;                  // as far as the bytes hold them, the rest 0
  std::size_t needed = 0;         // file_size of the width and height, once both are there
  View view;                      // filled when there is no fault

  bool ok() const { return fault == Fault::kNone; }
  // All of `region` is there, whatever the magic says.
  bool holds(Region region) const { return cut_in > region; }
};

Inspection inspect(std::span<const std::uint8_t> bytes);

}  // namespace formats::cel
