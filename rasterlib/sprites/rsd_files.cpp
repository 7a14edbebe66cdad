// RSD sprite-set files to and from arrays of sprites (layout in formats/rsd.h).
#include <algorithm>

#include "formats/rsd.h"
#include "rasterlib/rasterlib.h"
#include "rasterlib/sprites/file_bytes.h"

namespace rasterlib {
namespace {

namespace rsd = formats::rsd;

std::size_t pixel_count(std::uint16_t WxH) {
  return std::size_t{static_cast<std::uint8_t>(WxH >> 8)} * static_cast<std::uint8_t>(WxH);
}

// The most a file can need for `capacity` sprites: no more is ever read.
std::size_t read_limit(std::int16_t capacity) {
  const std::size_t sprites = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
  return rsd::kHeaderSize +
         sprites * (rsd::kRecordHeaderSize + std::size_t{rsd::kLargestSide} * rsd::kLargestSide);
}

}  // namespace

std::int16_t save_RSD(const SPRITE* sprites, std::int16_t count, const char* name) {
  if (name == nullptr || (count > 0 && sprites == nullptr)) return 0;
  // A sprite with a size but no block (a refused allocate) is refused before
  // the file is opened, so an existing file is not emptied for nothing.
  for (std::int16_t i = 0; i < count; ++i) {
    if (sprites[i].spr == nullptr && sprites[i].WxH != 0) return 0;
  }
  // Sizes and pixels are gathered once into the file's bytes, so that the
  // file is written in one go.
  const auto header = rsd::encode_header(count);
  std::vector<std::uint8_t> records;
  for (std::int16_t i = 0; i < count; ++i) {
    const SPRITE& sprite = sprites[i];
    const auto size = rsd::encode_record_size(static_cast<std::uint8_t>(sprite.get_width()),
                                              static_cast<std::uint8_t>(sprite.get_height()));
    records.insert(records.end(), size.begin(), size.end());
    records.insert(records.end(), sprite.spr, sprite.spr + pixel_count(sprite.WxH));
  }
  return write_file(name, {header, records}) ? 1 : 0;
}

std::int16_t load_RSD(SPRITE* sprites, std::int16_t capacity, const char* name) {
  if (name == nullptr) return 0;
  const auto bytes = read_file(name, read_limit(capacity));
  if (!bytes) return 0;
  const formats::Result<rsd::Layout> parsed = rsd::parse_prefix(*bytes);
  if (!parsed) return 0;
  const rsd::Layout& layout = parsed.value();
  if (layout.count <= 0) return layout.count;
  // Checked before any sprite is touched, so a file that claims more sprites
  // than the array holds changes nothing.
  if (sprites == nullptr || layout.count > capacity) return 0;

  // The records that lie wholly in the file are loaded in order; a file cut
  // off in a record stops there, with the earlier sprites loaded.
  for (std::size_t i = 0; i < layout.records.size(); ++i) {
    const rsd::Record& r = layout.records[i];
    if (!sprites[i].allocate(static_cast<std::uint8_t>(r.width),
                             static_cast<std::uint8_t>(r.height))) {
      return 0;  // the sprite keeps the size it asked for, without a block
    }
    std::copy(r.pixels.begin(), r.pixels.end(), sprites[i].spr);
  }
  return layout.complete() ? layout.count : 0;
}

}  // namespace rasterlib
