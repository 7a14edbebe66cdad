// greyout's whole run on any file: a CEL of any size comes out with its
// header as save_CEL writes it, palette entries 0-254 grey, entry 255 and the
// pixels as they were (through the screen when it fits, kept as read when it
// does not); any other file is refused and left byte for byte.
// Either way no other file is left beside it, no block is kept and the
// display is back in text mode.
#include <algorithm>
#include <optional>

#include "formats/cel.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/scratch.h"
#include "pc/machine.h"
#include "pc/video_bios.h"
#include "rasterlib/rasterlib.h"
#include "tools/greyout/grey_cel.h"

namespace fuzzcheck {
namespace {

constexpr std::size_t kGreyEntries = 255;

// What the run must turn the file into, or nothing when it must refuse it.
std::optional<Bytes> expected_result(Input file) {
  if (file.size() < formats::cel::kPixelOffset) return std::nullopt;
  if (formats::read_u16(file.data() + formats::cel::kMagicOffset) != formats::cel::kMagic)
    return std::nullopt;
  const std::size_t width = formats::read_u16(file.data() + formats::cel::kWidthOffset);
  const std::size_t height = formats::read_u16(file.data() + formats::cel::kHeightOffset);
  const std::size_t length = formats::cel::file_size(width, height);
  if (file.size() < length) return std::nullopt;

  Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
  const formats::cel::Header h = formats::cel::make_header(static_cast<std::uint16_t>(width),
                                                           static_cast<std::uint16_t>(height));
  std::copy(std::begin(h.bytes), std::end(h.bytes), out.begin());
  // The DAC keeps six bits of each level; the BIOS greys what it holds.
  std::uint8_t* pal = out.data() + formats::cel::kPaletteOffset;
  for (std::size_t i = 0; i < formats::cel::kPaletteSize; ++i) pal[i] &= pc::kDacLevelMask;
  for (std::size_t k = 0; k < kGreyEntries; ++k) {
    std::uint8_t* e = pal + 3 * k;
    e[0] = e[1] = e[2] = pc::grey_level(e[0], e[1], e[2]);
  }
  return out;
}

}  // namespace

std::string greyout(Input file) {
  Scratch& dir = Scratch::fresh();
  const std::string name = dir.put("in.cel", file);
  pc::machine().reset();
  const std::size_t heap_before = rasterlib::far_heap::bytes_in_use();

  const char* refusal = greyout::grey_cel(name.c_str());

  if (dir.listing() != std::vector<std::string>{"in.cel"}) return "a stray file is left beside it";
  if (pc::machine().vga().mode() != pc::kModeText80x25) return "the display is not in text mode";
  if (rasterlib::far_heap::bytes_in_use() != heap_before) return "the picture's block was kept";
  const Bytes after = read_all(name);
  const std::optional<Bytes> expected = expected_result(file);
  if (!expected) {
    if (refusal == nullptr) return "a file that is not a CEL was rewritten";
    if (!std::ranges::equal(after, file)) return "a refused file was changed";
    return {};
  }
  if (refusal != nullptr) return std::string("a CEL was refused: ") + refusal;
  if (after != *expected) return "the result is not the greyed picture";
  return {};
}

}  // namespace fuzzcheck
