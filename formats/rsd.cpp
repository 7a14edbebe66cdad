/*
 * Converts between the bytes of an RSD file and lists of sprites. Reading rests on parse_prefix,
 * which finds the records without copying pixels; parse turns an incomplete layout into an error,
 * and decode_sprites copies the pixels out. Writing ends in encode, which encode_sprites feeds
 * with records that view its sprites. The spans in a parsed Layout point into the caller's bytes,
 * which must outlive it.
 */
#include "formats/rsd.h"

#include <algorithm>
#include <string>

#include "formats/bytes.h"

namespace formats::rsd {
namespace {

std::string str(std::size_t n) {
  return std::to_string(n);
}

}  // namespace

bool has_signature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kSignatureSize &&
         std::equal(kSignature, kSignature + kSignatureSize, bytes.begin(),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

Result<Layout> parse_prefix(std::span<const std::uint8_t> bytes) {
  if (!has_signature(bytes)) {
    return Error{std::string("not an RSD file (it does not begin with ") + kSignature +
                 " and a zero byte)"};
  }
  if (bytes.size() < kHeaderSize) return Error{"RSD file cut off before its count"};
  Layout layout;
  // The cast makes stored FF FF a count of -1: the loop then does not run, and complete() holds
  // with no records.
  layout.count = static_cast<std::int16_t>(read_u16(bytes.data() + kCountOffset));
  std::size_t at = kHeaderSize;
  for (int i = 0; i < layout.count; ++i) {
    // Here at never passes the end of the bytes, so the subtraction cannot wrap.
    if (bytes.size() - at < kRecordHeaderSize) break;
    const unsigned height = bytes[at];
    const unsigned width = bytes[at + 1];
    const std::size_t n = std::size_t{width} * height;
    // Breaking before at moves leaves it at the start of the cut record. With a first sprite 3
    // wide and 2 high, its pixels lie at 16 to 21 and at becomes 22; if the second is cut off,
    // length stays 22.
    if (bytes.size() - at - kRecordHeaderSize < n) break;
    layout.records.push_back(
        {width, height, bytes.subspan(at + kRecordHeaderSize, n), at + kRecordHeaderSize});
    at += kRecordHeaderSize + n;
  }
  layout.length = at;
  return layout;
}

Result<Layout> parse(std::span<const std::uint8_t> bytes) {
  Result<Layout> layout = parse_prefix(bytes);
  // The number of whole records is also the index, from 0, of the one cut off. An incomplete
  // layout has a positive count, so the cast in the message keeps its value.
  if (layout && !layout.value().complete()) {
    return Error{"RSD file cut off in sprite " + str(layout.value().records.size()) + " of " +
                 str(static_cast<std::size_t>(layout.value().count))};
  }
  return layout;
}

std::array<std::uint8_t, kHeaderSize> encode_header(std::int16_t count) {
  std::array<std::uint8_t, kHeaderSize> h{};
  std::copy(kSignature, kSignature + kSignatureSize, h.begin());
  write_u16(h.data() + kCountOffset, static_cast<std::uint16_t>(count));
  return h;
}

std::array<std::uint8_t, kRecordHeaderSize> encode_record_size(std::uint8_t width,
                                                               std::uint8_t height) {
  return {height, width};
}

Result<std::vector<std::uint8_t>> encode(std::span<const Record> records) {
  // Must precede the cast to int16_t below, which would turn 32768 into a negative count.
  if (records.size() > kMaxRecords) {
    return Error{str(records.size()) + " sprites; an RSD file holds at most " + str(kMaxRecords)};
  }
  std::vector<std::uint8_t> out;
  const auto header = encode_header(static_cast<std::int16_t>(records.size()));
  out.insert(out.end(), header.begin(), header.end());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    // The sides are tested before they are narrowed to bytes, where 256 would become 0. A side of
    // 0 passes if there are no pixels. Any failure drops the output built so far.
    if (r.width > kLargestSide || r.height > kLargestSide ||
        r.pixels.size() != std::size_t{r.width} * r.height) {
      return Error{"sprite " + str(i) + " is " + str(r.width) + " x " + str(r.height) + " with " +
                   str(r.pixels.size()) + " pixels; an RSD sprite is at most " + str(kLargestSide) +
                   " x " + str(kLargestSide)};
    }
    const auto size =
        encode_record_size(static_cast<std::uint8_t>(r.width), static_cast<std::uint8_t>(r.height));
    out.insert(out.end(), size.begin(), size.end());
    out.insert(out.end(), r.pixels.begin(), r.pixels.end());
  }
  return out;
}

Result<std::vector<Sprite>> decode_sprites(std::span<const std::uint8_t> bytes) {
  Result<Layout> layout = parse(bytes);
  // The message is wrapped anew because the two Result types differ.
  if (!layout) return Error{layout.message()};
  std::vector<Sprite> sprites;
  sprites.reserve(layout.value().records.size());
  for (const Record& r : layout.value().records) {
    sprites.push_back({r.width, r.height, {r.pixels.begin(), r.pixels.end()}});
  }
  return sprites;
}

Result<std::vector<std::uint8_t>> encode_sprites(std::span<const Sprite> sprites) {
  std::vector<Record> records;
  records.reserve(sprites.size());
  // Each record borrows its sprite's pixels, which is enough because encode copies them before
  // this function returns.
  for (const Sprite& s : sprites) records.push_back({s.width, s.height, s.pixels, 0});
  return encode(records);
}

}  // namespace formats::rsd
