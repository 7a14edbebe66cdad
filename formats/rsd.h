// RSD sprite-set files: a signature, a signed 16-bit count and one record per
// sprite, each its size word (height byte first) and its width x height pixels.
//
//   offset  size  field
//        0    12  "SAVEtheB52s" and its terminating zero
//       12     2  count, signed, little-endian; 0 or less holds no records
//       14   ...  count records: height (1 byte), width (1 byte), the pixels
//
// There is no trailer; bytes after the last record are ignored.
//
//   parse(bytes)              where each record lies, once every one is there
//   parse_prefix(bytes)       where the records lie that are wholly there
//   encode_header(count)      the 14 bytes before the records
//   encode_record_size(w, h)  the 2 bytes in front of a record's pixels
//   encode(records)           a whole file of at most kMaxRecords sprites
//   decode_sprites(bytes)     every record copied out, for callers that keep them
//   encode_sprites(sprites)   a whole file of such copies
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/result.h"

namespace formats::rsd {

inline constexpr char kSignature[] = "SAVEtheB52s";
inline constexpr std::size_t kSignatureSize = sizeof kSignature;  // with its zero byte
inline constexpr std::size_t kCountOffset = kSignatureSize;
inline constexpr std::size_t kHeaderSize = kCountOffset + 2;
inline constexpr std::size_t kRecordHeaderSize = 2;  // height, then width
inline constexpr std::size_t kMaxRecords = 32767;    // what the signed count holds
inline constexpr unsigned kLargestSide = 255;        // what a size byte holds

// True when `bytes` begins with the signature and its zero byte.
bool has_signature(std::span<const std::uint8_t> bytes);

struct Record {
  unsigned width = 0, height = 0;
  std::span<const std::uint8_t> pixels;  // width x height bytes
  std::size_t offset = 0;                // of the pixels, from the start of the file
};

struct Layout {
  std::int16_t count = 0;       // as stored; records are there only when it is positive
  std::vector<Record> records;  // the records that lie wholly inside the bytes, in order
  std::size_t length = 0;       // bytes that header and those records take

  bool complete() const { return count <= 0 || records.size() == std::size_t(count); }
};

// Fails for a missing signature and for a file cut off before its count; a
// file cut off in a record gives the records before it, not complete().
Result<Layout> parse_prefix(std::span<const std::uint8_t> bytes);
// Fails as parse_prefix does, and for a file cut off in any record ("RSD
// file cut off in sprite 2 of 5").
Result<Layout> parse(std::span<const std::uint8_t> bytes);

std::array<std::uint8_t, kHeaderSize> encode_header(std::int16_t count);
std::array<std::uint8_t, kRecordHeaderSize> encode_record_size(std::uint8_t width,
                                                               std::uint8_t height);

// Fails for more than kMaxRecords records or a record whose pixels do not
// match its size; `offset` is not used.
Result<std::vector<std::uint8_t>> encode(std::span<const Record> records);

// A record that owns its pixels: what a set is held as between reading and
// writing, without the graphics library's sprites.
struct Sprite {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width x height bytes
};

// Fails as parse() does.
Result<std::vector<Sprite>> decode_sprites(std::span<const std::uint8_t> bytes);
// Fails as encode() does.
Result<std::vector<std::uint8_t>> encode_sprites(std::span<const Sprite> sprites);

}  // namespace formats::rsd
