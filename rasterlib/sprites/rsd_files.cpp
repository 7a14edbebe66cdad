// RSD sprite-set files to and from arrays of sprites (layout in formats/rsd.h).
#include <algorithm>

#include "formats/kind.h"
#include "formats/rsd.h"
#include "rasterlib/rasterlib.h"
#include "rasterlib/sprites/file_bytes.h"
#include "rasterlib/sprites/file_error.h"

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

std::string str(std::size_t n) {
  return std::to_string(n);
}

}  // namespace

std::int16_t save_RSD(const SPRITE* sprites, std::int16_t count, const char* name) {
  clear_file_error();
  if (name == nullptr) return fail(FileErrorKind::kNoArgument, name, "no file name given");
  // A negative count fits the field, but names no sprites: writing it would
  // report success for a set of nothing that no caller meant.
  if (count < 0) {
    return fail(FileErrorKind::kBadCount, name,
                "a count of " + std::to_string(count) + " sprites; the count is 0 or more");
  }
  if (count > 0 && sprites == nullptr) {
    return fail(FileErrorKind::kNoArgument, name, "no sprites given");
  }
  // A sprite with a size but no block (a refused allocate) is refused before
  // the file is opened, so an existing file is not emptied for nothing.
  for (std::int16_t i = 0; i < count; ++i) {
    if (sprites[i].spr == nullptr && sprites[i].WxH != 0) {
      return fail(FileErrorKind::kNoPixels, name,
                  "sprite " + str(static_cast<std::size_t>(i)) + " has no pixel block to write");
    }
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
  base::Failure why;
  if (!write_file(name, {header, records}, why)) return fail_to_write(name, why);
  return 1;
}

std::int16_t load_RSD(SPRITE* sprites, std::int16_t capacity, const char* name) {
  clear_file_error();
  if (name == nullptr) return fail(FileErrorKind::kNoArgument, name, "no file name given");
  base::Failure why;
  const auto bytes = read_file(name, read_limit(capacity), why);
  if (!bytes) return fail_to_read(name, why);
  const formats::Result<rsd::Layout> parsed = rsd::parse_prefix(*bytes);
  if (!parsed) {
    if (!rsd::has_signature(*bytes) &&
        is_other_kind(formats::Kind::kRsd, *bytes, rsd::kSignatureSize)) {
      return fail_not_kind(formats::Kind::kRsd, name, *bytes);
    }
    return fail(FileErrorKind::kCutShort, name, bytes->empty() ? "is empty" : parsed.message());
  }
  const rsd::Layout& layout = parsed.value();
  if (layout.count <= 0) return layout.count;
  // Checked before any sprite is touched, so a file that claims more sprites
  // than the array holds changes nothing.
  if (sprites == nullptr) return fail(FileErrorKind::kNoArgument, name, "no sprites given");
  if (layout.count > capacity) {
    return fail(FileErrorKind::kNoRoom, name,
                "holds " + str(static_cast<std::size_t>(layout.count)) +
                    " sprites; the array has room for " +
                    str(capacity > 0 ? static_cast<std::size_t>(capacity) : 0));
  }

  // The records that lie wholly in the file are loaded in order; a file cut
  // off in a record stops there, with the earlier sprites loaded.
  for (std::size_t i = 0; i < layout.records.size(); ++i) {
    const rsd::Record& r = layout.records[i];
    if (!sprites[i].allocate(static_cast<std::uint8_t>(r.width),
                             static_cast<std::uint8_t>(r.height))) {
      // The sprite keeps the size it asked for, without a block.
      return fail(
          FileErrorKind::kNoMemory, name,
          "no memory for sprite " + str(i) + " (" + str(r.width) + " x " + str(r.height) + ")");
    }
    std::copy(r.pixels.begin(), r.pixels.end(), sprites[i].spr);
  }
  if (!layout.complete()) {
    return fail(FileErrorKind::kCutShort, name,
                "cut off in sprite " + str(layout.records.size()) + " of " +
                    str(static_cast<std::size_t>(layout.count)) +
                    "; the sprites before it were loaded");
  }
  return layout.count;
}

}  // namespace rasterlib
