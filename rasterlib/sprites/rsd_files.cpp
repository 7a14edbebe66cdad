// RSD sprite-set files: a signature, a signed 16-bit count and one record per
// sprite, each its WxH word (height byte first) and its width x height pixels.
//
//   offset  size  field
//        0    12  "SAVEtheB52s" and its terminating zero
//       12     2  count, signed, little-endian
//       14   ...  count records: WxH (2 bytes, little-endian), then the pixels
#include <cstdio>
#include <cstring>

#include "rasterlib/rasterlib.h"

namespace rasterlib {
namespace {

constexpr char kSignature[] = "SAVEtheB52s";
constexpr std::size_t kSignatureSize = sizeof kSignature;  // with its zero byte
static_assert(kSignatureSize == 12);

std::size_t pixel_count(std::uint16_t WxH) {
  return std::size_t{static_cast<std::uint8_t>(WxH >> 8)} * static_cast<std::uint8_t>(WxH);
}

bool read_exactly(std::FILE* fp, void* to, std::size_t n) {
  return n == 0 || std::fread(to, 1, n, fp) == n;
}

bool read_word(std::FILE* fp, std::uint16_t& word) {
  std::uint8_t b[2];
  if (!read_exactly(fp, b, 2)) return false;
  word = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  return true;
}

bool write_word(std::FILE* fp, std::uint16_t word) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)};
  return std::fwrite(b, 1, 2, fp) == 2;
}

// Everything that follows the open, so that the caller closes on every path.
std::int16_t load_records(std::FILE* fp, SPRITE* sprites, std::int16_t capacity) {
  char signature[kSignatureSize];
  if (!read_exactly(fp, signature, kSignatureSize)) return 0;
  if (std::memcmp(signature, kSignature, kSignatureSize) != 0) return 0;

  std::uint16_t word;
  if (!read_word(fp, word)) return 0;
  const auto count = static_cast<std::int16_t>(word);
  if (count <= 0) return count;
  // Checked before any sprite is touched, so a file that claims more sprites
  // than the array holds changes nothing.
  if (sprites == nullptr || count > capacity) return 0;

  for (std::int16_t i = 0; i < count; ++i) {
    SPRITE& sprite = sprites[i];
    if (!read_word(fp, word)) return 0;
    if (!sprite.allocate(static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word))) {
      return 0;  // the sprite keeps the size it asked for, without a block
    }
    if (!read_exactly(fp, sprite.spr, pixel_count(word))) {
      sprite.free();  // its pixels would be partly undefined
      return 0;
    }
  }
  return count;
}

}  // namespace

std::int16_t save_RSD(const SPRITE* sprites, std::int16_t count, const char* name) {
  if (name == nullptr || (count > 0 && sprites == nullptr)) return 0;
  // A sprite with a size but no block (a refused allocate) is refused before
  // the file is opened, so an existing file is not emptied for nothing.
  for (std::int16_t i = 0; i < count; ++i) {
    if (sprites[i].spr == nullptr && sprites[i].WxH != 0) return 0;
  }

  std::FILE* fp = std::fopen(name, "wb");
  if (fp == nullptr) return 0;
  bool ok = std::fwrite(kSignature, 1, kSignatureSize, fp) == kSignatureSize &&
            write_word(fp, static_cast<std::uint16_t>(count));
  for (std::int16_t i = 0; ok && i < count; ++i) {
    const SPRITE& sprite = sprites[i];
    const std::size_t n = pixel_count(sprite.WxH);
    ok = write_word(fp, sprite.WxH) && (n == 0 || std::fwrite(sprite.spr, 1, n, fp) == n);
  }
  // Closing flushes the stream's buffer, so a full disk often shows only here.
  ok = std::fclose(fp) == 0 && ok;
  return ok ? 1 : 0;
}

std::int16_t load_RSD(SPRITE* sprites, std::int16_t capacity, const char* name) {
  if (name == nullptr) return 0;
  std::FILE* fp = std::fopen(name, "rb");
  if (fp == nullptr) return 0;
  const std::int16_t result = load_records(fp, sprites, capacity);
  std::fclose(fp);
  return result;
}

}  // namespace rasterlib
