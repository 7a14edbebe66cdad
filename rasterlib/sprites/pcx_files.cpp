// 320 x 200 x 256 PCX pictures into a frame buffer, and bare palette files.
//
// A picture is a 128-byte header, run-length-encoded pixels read as one
// stream from offset 128 (a byte C0h-FFh repeats the next byte count & 3Fh
// times; any other byte is one pixel), and 256 red, green, blue triples of
// 8-bit levels in the file's last 768 bytes. Only headers that describe this
// one shape are accepted.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/uninitialized_array.h"
#include "rasterlib/rasterlib.h"

namespace rasterlib {
namespace {

constexpr std::size_t kPaletteBytes = 768;
constexpr std::size_t kHeaderBytes = 128;
constexpr std::uint8_t kRunFlags = 0xC0;
constexpr std::uint8_t kRunCount = 0x3F;
constexpr std::uint8_t kPastEnd = 0xFF;  // what a byte read past the end counts as

// Every honest 320 x 200 picture (at most two bytes a pixel) fits, so it is
// read in one go; longer files are taken in blocks of this size.
constexpr std::size_t kBlockBytes = 256 * 1024;

std::uint16_t word_at(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Manufacturer 0Ah, run-length encoding, 8 bits in one plane, a window of
// 0-319 x 0-199 and 320 bytes a line: the only layout the decoder knows.
bool describes_our_picture(const std::uint8_t* h) {
  return h[0] == 0x0A && h[2] == 1 && h[3] == 8 && word_at(h + 4) == 0 && word_at(h + 6) == 0 &&
         word_at(h + 8) == kWidth - 1 && word_at(h + 10) == kHeight - 1 && h[65] == 1 &&
         word_at(h + 66) == kWidth;
}

// The file's bytes in large blocks.
class BlockReader {
 public:
  BlockReader(std::FILE* fp, std::size_t capacity)
      : fp_(fp),
        capacity_(capacity),
        buf_(base::make_uninitialized_array<std::uint8_t>(capacity)) {}

  // Reads the next block; false at the end of the file.
  bool refill() {
    const std::size_t n = std::fread(buf_.get(), 1, capacity_, fp_);
    next_ = buf_.get();
    end_ = next_ + n;
    return n > 0;
  }

  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;

 private:
  std::FILE* fp_;
  std::size_t capacity_;
  std::unique_ptr<std::uint8_t[]> buf_;
};

// Decodes the stream into all 64,000 bytes of fb. A run is cut at the last
// pixel and nothing after the byte that completes the picture is used. When
// the file ends first, the rest is colour 255, as bytes past the end would
// decode, and the result is false.
bool decode(BlockReader& in, std::uint8_t* fb) {
  std::uint8_t* out = fb;
  std::uint8_t* const last = fb + kFrameBytes;
  const std::uint8_t* p = in.next_;
  const std::uint8_t* end = in.end_;
  for (;;) {
    // The bulk. Far enough from the last pixel, a run stores a fixed 16 or
    // 64 bytes of its colour, which the compiler turns into a few wide stores,
    // and moves on by its real length, so that the surplus is overwritten by
    // the pixels that follow. Nothing lands outside the frame buffer, and
    // two bytes at hand hold a whole run.
    while (last - out >= kRunCount + 1 && end - p >= 2) {
      const std::uint8_t b = *p++;
      if (b < kRunFlags) {
        *out++ = b;
        continue;
      }
      const std::uint8_t colour = *p++;
      const unsigned n = b & kRunCount;
      std::memset(out, colour, 16);
      if (n > 16) std::memset(out + 16, colour, kRunCount + 1 - 16);
      out += n;
    }
    // Near the last pixel, runs are cut there; the block's last byte and the
    // end of the file are dealt with below.
    while (out < last && end - p >= 2) {
      const std::uint8_t b = *p++;
      if (b < kRunFlags) {
        *out++ = b;
        continue;
      }
      const std::size_t n = std::min<std::size_t>(b & kRunCount, last - out);
      std::memset(out, *p++, n);
      out += n;
    }
    if (out == last) return true;
    if (p == end) {
      if (!in.refill()) break;
      p = in.next_;
      end = in.end_;
      continue;
    }
    const std::uint8_t b = *p++;
    if (b < kRunFlags) {
      *out++ = b;
      continue;
    }
    // A run whose colour is the first byte of the next block.
    if (!in.refill()) break;  // its colour would be read past the end: 255
    p = in.next_;
    end = in.end_;
    const std::size_t n = std::min<std::size_t>(b & kRunCount, last - out);
    std::memset(out, *p++, n);
    out += n;
  }
  std::memset(out, kPastEnd, last - out);
  return false;
}

// Everything that follows the open, so that the caller closes on every path.
std::int16_t read_picture(std::FILE* fp, std::uint8_t* fb, std::uint8_t* palette) {
  if (std::fseek(fp, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(fp);
  if (size < static_cast<long>(kHeaderBytes + kPaletteBytes)) return 0;
  const auto file_bytes = static_cast<std::size_t>(size);

  std::uint8_t levels[kPaletteBytes];
  const bool whole = file_bytes <= kBlockBytes;
  if (!whole) {
    if (std::fseek(fp, size - static_cast<long>(kPaletteBytes), SEEK_SET) != 0 ||
        std::fread(levels, 1, kPaletteBytes, fp) != kPaletteBytes) {
      return 0;
    }
  }
  if (std::fseek(fp, 0, SEEK_SET) != 0) return 0;
  BlockReader in(fp, whole ? file_bytes : kBlockBytes);
  in.refill();
  const std::size_t got = static_cast<std::size_t>(in.end_ - in.next_);
  if (got < (whole ? file_bytes : kHeaderBytes)) return 0;  // shorter than it said
  if (!describes_our_picture(in.next_)) return 0;
  if (whole) std::memcpy(levels, in.end_ - kPaletteBytes, kPaletteBytes);

  // 8-bit levels to the DAC's 6 bits, delivered before any pixel is decoded.
  for (std::uint8_t& level : levels) level >>= 2;
  if (palette == nullptr) {
    pal_set(levels);
  } else {
    std::memcpy(palette, levels, kPaletteBytes);
  }

  in.next_ += kHeaderBytes;
  return decode(in, fb) ? 1 : 0;
}

}  // namespace

std::int16_t PCX(const char* name, std::uint8_t* fb, std::uint8_t* palette) {
  if (name == nullptr || fb == nullptr) return 0;
  std::FILE* fp = std::fopen(name, "rb");
  if (fp == nullptr) return 0;
  // The file is read in a few large blocks, straight into the reader's buffer.
  std::setvbuf(fp, nullptr, _IONBF, 0);
  const std::int16_t result = read_picture(fp, fb, palette);
  std::fclose(fp);
  return result;
}

std::int16_t load_PAL(std::uint8_t* palette, const char* name) {
  if (palette == nullptr || name == nullptr) return 0;
  std::FILE* fp = std::fopen(name, "rb");
  if (fp == nullptr) return 0;
  // Into a local first, so that a short file leaves the caller's palette alone.
  std::uint8_t levels[kPaletteBytes];
  const bool whole = std::fread(levels, 1, kPaletteBytes, fp) == kPaletteBytes;
  std::fclose(fp);
  if (!whole) return 0;
  std::memcpy(palette, levels, kPaletteBytes);
  return 1;
}

std::int16_t save_PAL(const std::uint8_t* palette, const char* name) {
  if (palette == nullptr || name == nullptr) return 0;
  std::FILE* fp = std::fopen(name, "wb");
  if (fp == nullptr) return 0;
  bool ok = std::fwrite(palette, 1, kPaletteBytes, fp) == kPaletteBytes;
  // Closing flushes the stream's buffer, so a full disk often shows only here.
  ok = std::fclose(fp) == 0 && ok;
  return ok ? 1 : 0;
}

}  // namespace rasterlib
