#include "formats/bmp_rle.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace formats::bmp {
namespace {

enum Escape : std::uint8_t { kEndOfRow = 0, kEndOfPicture = 1, kMove = 2 };

std::string str(std::uint64_t n) {
  return std::to_string(n);
}

// Where the decoder stands, in the stream's own order of rows.
struct Cursor {
  std::span<const std::uint8_t> stream;
  std::size_t at = 0;
  unsigned width, height;
  bool top_down;
  std::uint8_t* pixels;
  unsigned x = 0, y = 0;

  std::size_t left() const { return stream.size() - at; }
  bool picture_done() const { return y >= height || (y + 1 == height && x >= width); }
  std::uint8_t* row() const { return pixels + std::size_t{top_down ? y : height - 1 - y} * width; }
  // Rows as the file stores them, so that the numbers match a hex dump.
  std::string place() const {
    return "at pixel " + str(x) + " of row " + str(y) + " (of " + str(height) + ", counted from " +
           (top_down ? "the top" : "the bottom") + ")";
  }
};

// `count` pixels of `value`: one byte's fill, or two nibbles in turn.
void put_run(std::uint8_t* out, unsigned count, std::uint8_t value, bool four_bits) {
  if (!four_bits) {
    std::memset(out, value, count);
    return;
  }
  const std::uint8_t pair[2] = {static_cast<std::uint8_t>(value >> 4),
                                static_cast<std::uint8_t>(value & 0x0F)};
  for (unsigned i = 0; i < count; ++i) out[i] = pair[i & 1];
}

// `count` pixels as stored: bytes as they are, or each byte's two nibbles.
void put_stored(std::uint8_t* out, unsigned count, const std::uint8_t* in, bool four_bits) {
  if (!four_bits) {
    std::memcpy(out, in, count);
    return;
  }
  for (unsigned i = 0; i < count; ++i) {
    out[i] = static_cast<std::uint8_t>(i & 1 ? in[i / 2] & 0x0F : in[i / 2] >> 4);
  }
}

}  // namespace

Status decode_rle(std::span<const std::uint8_t> stream, bool four_bits, unsigned width,
                  unsigned height, bool top_down, std::uint8_t* pixels) {
  Cursor c{stream, 0, width, height, top_down, pixels};
  const char* kind = four_bits ? "RLE4" : "RLE8";
  auto cut_off = [&] {
    return Error{std::string("BMP ") + kind + " data ends " + c.place() +
                 ", before the picture does and without an end-of-picture code"};
  };
  // A picture whose last row is whole is done, with or without the codes
  // that would end it; what follows is not read.
  while (!c.picture_done()) {
    if (c.left() < 2) return cut_off();
    const unsigned count = stream[c.at];
    const std::uint8_t value = stream[c.at + 1];
    c.at += 2;
    if (count > 0) {
      // A run past the row's end is cut there (x never passes the width).
      const unsigned n = std::min(count, width - c.x);
      put_run(c.row() + c.x, n, value, four_bits);
      c.x += n;
      continue;
    }
    if (value == kEndOfRow) {
      c.x = 0;
      ++c.y;
      continue;
    }
    if (value == kEndOfPicture) return Done{};
    if (value == kMove) {
      if (c.left() < 2) return cut_off();
      const unsigned right = stream[c.at], up = stream[c.at + 1];
      c.at += 2;
      if (c.x + right > width || c.y + up >= height) {
        return Error{std::string("BMP ") + kind + " data moves " + str(right) + " right and " +
                     str(up) + " up from " + c.place().substr(3) + ", past the " + str(width) +
                     " x " + str(height) + " picture"};
      }
      c.x += right;
      c.y += up;
      continue;
    }
    const unsigned n = value;
    if (c.x + n > width) {
      return Error{std::string("BMP ") + kind + " data stores " + str(n) + " pixels " + c.place() +
                   ", past the row's end at " + str(width)};
    }
    const std::size_t bytes = four_bits ? (n + 1) / 2 : n;
    if (c.left() < bytes) return cut_off();
    put_stored(c.row() + c.x, n, stream.data() + c.at, four_bits);
    c.x += n;
    // Stored pixels end on an even byte of the stream.
    c.at = std::min(c.at + bytes + bytes % 2, stream.size());
  }
  return Done{};
}

}  // namespace formats::bmp
