// load_RSD on any file, into an array of a fixed number of sprites: the
// result and every sprite's state are what the file's bytes call for, read
// independently here; nothing is written past a block or the array; a file
// that loads saves back as the same bytes; a block the heap refuses midway
// leaves the sprites before it loaded and the rest untouched.
#include <cstring>
#include <memory>

#include "formats/rsd.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/scratch.h"
#include "rasterlib/rasterlib.h"

namespace fuzzcheck {
namespace {

using rasterlib::SPRITE;
namespace far_heap = rasterlib::far_heap;

constexpr std::int16_t kCapacity = 16;
using formats::rsd::kSignature;  // with its zero byte: 12 bytes
constexpr std::size_t kRecordsOffset = formats::rsd::kHeaderSize;

struct Record {
  std::uint16_t WxH;
  std::size_t pixels_at;
};

std::size_t pixel_count(std::uint16_t WxH) {
  return std::size_t{static_cast<std::uint8_t>(WxH >> 8)} * static_cast<std::uint8_t>(WxH);
}

// What load_RSD must make of the file: its result, the records it loads
// whole and whether the record after them starts (and so touches a sprite).
struct Reading {
  std::int16_t result = 0;
  std::vector<Record> whole;
  std::size_t end = 0;  // one past the last byte of the last whole record
};

Reading read_independently(Input f) {
  Reading r;
  if (f.size() < kRecordsOffset || std::memcmp(f.data(), kSignature, sizeof kSignature) != 0) {
    return r;
  }
  const auto count = static_cast<std::int16_t>(f[12] | f[13] << 8);
  if (count <= 0) {
    r.result = count;
    return r;
  }
  if (count > kCapacity) return r;
  std::size_t at = kRecordsOffset;
  for (std::int16_t i = 0; i < count; ++i) {
    if (f.size() - at < 2) return r;
    const auto WxH = static_cast<std::uint16_t>(f[at] | f[at + 1] << 8);
    if (f.size() - at - 2 < pixel_count(WxH)) return r;
    r.whole.push_back({WxH, at + 2});
    at += 2 + pixel_count(WxH);
  }
  r.result = count;
  r.end = at;
  return r;
}

bool holds(const SPRITE& s, const Record& rec, Input f) {
  return s.WxH == rec.WxH && s.spr != nullptr &&
         std::memcmp(s.spr, f.data() + rec.pixels_at, pixel_count(rec.WxH)) == 0;
}

bool empty(const SPRITE& s) {
  return s.spr == nullptr && s.WxH == 0;
}

std::string saved_back(const SPRITE* sprites, const Reading& r, Input f) {
  const std::string out = Scratch::fresh().path("out.rsd");
  if (rasterlib::save_RSD(sprites, r.result, out.c_str()) != 1) return "save_RSD failed";
  const Bytes saved = read_all(out);
  if (saved.size() != r.end || std::memcmp(saved.data(), f.data(), r.end) != 0) {
    return "a loaded set does not save back as the same bytes";
  }
  return {};
}

// The file loaded again with room in the heap for the first block only.
std::string with_second_block_refused(Input f, const Reading& r) {
  const std::string name = Scratch::fresh().put("in.rsd", f);
  auto sprites = std::make_unique<SPRITE[]>(kCapacity);
  far_heap::set_limit(far_heap::bytes_in_use() + pixel_count(r.whole[0].WxH) + 1);
  const std::int16_t result = rasterlib::load_RSD(sprites.get(), kCapacity, name.c_str());
  far_heap::remove_limit();
  if (result != 0) return "loaded although the heap refused a block";
  if (!holds(sprites[0], r.whole[0], f)) return "the sprite before the refusal lost its pixels";
  if (sprites[1].WxH != r.whole[1].WxH || sprites[1].spr != nullptr) {
    return "the refused sprite is not sized and blockless";
  }
  for (std::int16_t i = 2; i < kCapacity; ++i) {
    if (!empty(sprites[i])) return "a sprite after the refusal was touched";
  }
  return {};
}

}  // namespace

std::string load_rsd(Input f) {
  const std::string name = Scratch::fresh().put("in.rsd", f);
  const std::size_t heap_before = far_heap::bytes_in_use();
  const Reading r = read_independently(f);
  {
    // On the heap, so that a write past the array's end is caught.
    auto sprites = std::make_unique<SPRITE[]>(kCapacity);
    const std::int16_t result = rasterlib::load_RSD(sprites.get(), kCapacity, name.c_str());
    if (result != r.result) {
      return "result " + std::to_string(result) + " where the file calls for " +
             std::to_string(r.result);
    }
    for (std::size_t i = 0; i < r.whole.size(); ++i) {
      if (!holds(sprites[i], r.whole[i], f)) return "sprite " + std::to_string(i) + " is wrong";
    }
    // A record cut short releases its sprite; every later one is untouched.
    for (std::size_t i = r.whole.size(); i < static_cast<std::size_t>(kCapacity); ++i) {
      if (!empty(sprites[i])) return "sprite " + std::to_string(i) + " should be empty";
    }
    if (r.result > 0) {
      if (std::string failed = saved_back(sprites.get(), r, f); !failed.empty()) return failed;
    }
  }
  if (far_heap::bytes_in_use() != heap_before) return "blocks were not released";
  if (r.result >= 2) return with_second_block_refused(f, r);
  return {};
}

}  // namespace fuzzcheck
