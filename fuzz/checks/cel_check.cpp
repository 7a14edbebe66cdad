// load_CEL on any file: it loads exactly the files that hold a whole picture
// of at most 255 x 255, with their pixels, refuses the rest leaving the sprite
// empty, and a loaded sprite saves back as the CEL the loader read.
#include <cstring>

#include "formats/cel.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/scratch.h"
#include "rasterlib/rasterlib.h"

namespace fuzzcheck {
namespace {

using rasterlib::SPRITE;
namespace far_heap = rasterlib::far_heap;

constexpr std::size_t kLargestSide = 255;

// Width and height of the picture the file holds whole, if it holds one.
bool whole_picture(Input file, std::size_t& width, std::size_t& height) {
  // The length is checked first so that the header reads below stay inside the file.
  if (file.size() < formats::cel::kPixelOffset) return false;
  if (formats::read_u16(file.data() + formats::cel::kMagicOffset) != formats::cel::kMagic)
    return false;
  // Both sides are set even when the answer is then false; the caller uses them only after true.
  width = formats::read_u16(file.data() + formats::cel::kWidthOffset);
  height = formats::read_u16(file.data() + formats::cel::kHeightOffset);
  // A file longer than its picture needs still counts as whole; only a shorter one is rejected.
  return width <= kLargestSide && height <= kLargestSide &&
         file.size() >= formats::cel::file_size(width, height);
}

// Saves the sprite to a new file and compares that file part by part: length, header, palette,
// pixels. Gives an empty string when all agree, otherwise the first difference.
std::string saved_back(const SPRITE& s, Input file, std::size_t width, std::size_t height) {
  Scratch& dir = Scratch::fresh();
  const std::string out = dir.path("out.cel");
  if (rasterlib::save_CEL(&s, out.c_str()) != 1) return "save_CEL of a loaded sprite failed";
  const Bytes saved = read_all(out);
  if (saved.size() != formats::cel::file_size(width, height))
    return "saved file has the wrong length";
  // The expected header is built from the size alone, so the input's own header bytes need not
  // match it.
  const formats::cel::Header h = formats::cel::make_header(static_cast<std::uint16_t>(width),
                                                           static_cast<std::uint16_t>(height));
  std::uint8_t dac[formats::cel::kPaletteSize];
  // The palette is held against what pal_get returns now, not against the input's bytes, so
  // nothing may change the DAC between the load and this call.
  rasterlib::pal_get(dac);
  if (std::memcmp(saved.data(), h.bytes, formats::cel::kHeaderSize) != 0)
    return "saved header differs";
  if (std::memcmp(saved.data() + formats::cel::kPaletteOffset, dac, sizeof dac) != 0) {
    return "saved palette is not the DAC's";
  }
  if (std::memcmp(saved.data() + formats::cel::kPixelOffset,
                  file.data() + formats::cel::kPixelOffset, width * height) != 0) {
    return "saved pixels differ from the file's";
  }
  return {};
}

}  // namespace

// Works out from the bytes alone whether the load should succeed, then holds load_CEL to that
// answer, first with the heap as it is and then, for a loadable file, with too little heap. An
// empty string means that every check passed.
std::string load_cel(Input file) {
  const std::string name = Scratch::fresh().put("in.cel", file);
  // Taken before any sprite exists, as the baseline for both leak checks below.
  const std::size_t heap_before = far_heap::bytes_in_use();
  std::size_t width = 0, height = 0;
  const bool loadable = whole_picture(file, width, height);
  {
    // The inner scope ends the sprite's life before the heap is measured again after it.
    SPRITE s;
    const std::int16_t result = rasterlib::load_CEL(&s, name.c_str());
    if (result != (loadable ? 1 : 0)) {
      return loadable ? "a whole picture was refused" : "a damaged or oversized file was loaded";
    }
    if (!loadable) {
      if (s.spr != nullptr || s.WxH != 0) return "a refused file left the sprite changed";
      // Measured while the sprite is still alive, so its destructor cannot hide a block that the
      // failed load left behind.
      if (far_heap::bytes_in_use() != heap_before) return "a refused file kept a block";
      return {};
    }
    if (s.spr == nullptr || s.get_width() != static_cast<std::int16_t>(width) ||
        s.get_height() != static_cast<std::int16_t>(height)) {
      return "loaded sprite has the wrong size or no block";
    }
    if (std::memcmp(s.spr, file.data() + formats::cel::kPixelOffset, width * height) != 0) {
      return "loaded pixels differ from the file's";
    }
    if (std::string failed = saved_back(s, file, width, height); !failed.empty()) return failed;
  }
  if (far_heap::bytes_in_use() != heap_before) return "the sprite's block was not released";

  // The same file with the heap refusing the block: the size is kept, no block.
  {
    // Written anew because saved_back has asked for a fresh Scratch since the first copy was made.
    const std::string again = Scratch::fresh().put("in.cel", file);
    // Leaves room for exactly the pixels, 200 bytes for a 20 x 10 picture. The refusal expected
    // below thus rests on a block counting for more than its pixels on this heap.
    far_heap::set_limit(far_heap::bytes_in_use() + width * height);
    SPRITE s;
    const std::int16_t result = rasterlib::load_CEL(&s, again.c_str());
    // Lifted before any of the returns below, so that a failed check does not leave the limit on
    // for later calls.
    far_heap::remove_limit();
    if (result != 0) return "loaded although the heap refused the block";
    if (s.spr != nullptr || s.get_width() != static_cast<std::int16_t>(width) ||
        s.get_height() != static_cast<std::int16_t>(height)) {
      return "a refused block left the sprite other than sized and blockless";
    }
  }
  return {};
}

}  // namespace fuzzcheck
