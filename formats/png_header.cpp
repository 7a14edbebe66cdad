/*
 * Reads a PNG's signature, IHDR fields and leading chunk lengths straight from memory, and turns
 * the claimed picture size into bounds on the file's length. read_header yields the Header that
 * the other functions judge, and both could_be_honest and the two byte bounds rest on the same
 * count of sample bytes. Nothing is inflated and no CRC is compared.
 */
#include "formats/png_header.h"

#include <algorithm>
#include <cstring>

namespace formats::png {
namespace {

constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::uint64_t kOtherChunks = 1024 * 1024;

// Each byte is widened before its shift, since a plain byte promotes to int and a top byte of 80h
// or more would reach the sign bit.
std::uint32_t big_endian_32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The pixels' samples, without filter bytes.
std::uint64_t sample_bytes(const Header& h) {
  const std::uint64_t pixels = std::uint64_t{h.width} * h.height;
  // Dividing last, over the whole picture, leaves out each row's rounding: 10 x 3 at 1 bit grey
  // gives 30 / 8 = 3 bytes, though its rows take 2 each. most_bytes adds that room back.
  return pixels * channels(h.colour_type) * h.bit_depth / 8;
}

}  // namespace

bool looks_like(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kSignatureSize &&
         std::memcmp(bytes.data(), kSignature, kSignatureSize) == 0;
}

std::optional<Header> read_header(std::span<const std::uint8_t> b) {
  // The length test comes first: it covers the compare at offset 12 and the reads up to offset 28
  // below.
  if (b.size() < kHeaderEnd || !looks_like(b) || std::memcmp(b.data() + 12, "IHDR", 4) != 0) {
    return std::nullopt;
  }
  Header h;
  h.width = big_endian_32(b.data() + 16);
  h.height = big_endian_32(b.data() + 20);
  h.bit_depth = b[24];
  h.colour_type = b[25];
  h.interlace = b[28];
  return h;
}

const char* colour_type_name(unsigned colour_type) {
  switch (colour_type) {
    case 0:
      return "grey";
    case 2:
      return "RGB";
    case kColourPalette:
      return "palette";
    case 4:
      return "grey and alpha";
    case 6:
      return "RGB and alpha";
  }
  return "unknown";
}

unsigned channels(unsigned colour_type) {
  return colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1;
}

bool is_possible(const Header& h) {
  if (h.width == 0 || h.height == 0 || h.width > kLargestSide || h.height > kLargestSide) {
    return false;
  }
  const unsigned d = h.bit_depth;
  const bool eight_or_sixteen = d == 8 || d == 16;
  switch (h.colour_type) {
    case 0:
      return d == 1 || d == 2 || d == 4 || eight_or_sixteen;
    case kColourPalette:
      return d == 1 || d == 2 || d == 4 || d == 8;
    case 2:
    case 4:
    case 6:
      return eight_or_sixteen;
  }
  return false;
}

bool could_be_honest(const Header& h, std::size_t file_size) {
  return sample_bytes(h) <= kMaxDeflateRatio * file_size;
}

std::uint64_t fewest_bytes(const Header& h) {
  // Rounds up, to match could_be_honest exactly: 1000 x 1000 RGB at 8 bits is 3000000 bytes, which
  // needs 2907 bytes of file; 2906 x 1032 is only 2998992.
  return (sample_bytes(h) + kMaxDeflateRatio - 1) / kMaxDeflateRatio;
}

std::uint64_t most_bytes(const Header& h) {
  // A row's samples round up to a byte; Adam7's seven passes give each row
  // of the picture at most two rows of its own, each with a filter byte
  // and a byte of rounding.
  const std::uint64_t rows = sample_bytes(h) + 5 * std::uint64_t{h.height} + 64;
  return rows + rows / 4 + kOtherChunks;
}

Chunks read_chunks(std::span<const std::uint8_t> b) {
  Chunks c;
  std::size_t at = kSignatureSize;
  // The walk starts at IHDR itself, and goes on only while a whole length and type can be read.
  while (at + 8 <= b.size()) {
    const std::uint32_t length = big_endian_32(b.data() + at);
    const char* type = reinterpret_cast<const char*>(b.data() + at + 4);
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "PLTE", 4) == 0) c.palette_entries = length / 3;
    if (std::memcmp(type, "tRNS", 4) == 0) c.transparency = length;
    // Subtracting cannot wrap, as the loop has checked at + 8. A PLTE or tRNS whose data is cut
    // off has already been recorded with its stated length.
    if (length > b.size() - at - 8) break;
    // The 12 bytes are length, type and CRC, which the stored length does not count.
    at += 12 + std::size_t{length};
  }
  return c;
}

}  // namespace formats::png
