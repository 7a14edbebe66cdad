// The run of greyout. The picture goes through the screen: shown in its own
// colours, turned grey by the video BIOS on the DAC, grabbed back and saved
// with the DAC's palette. The user's file is replaced only once the whole
// result has been written beside it.
#include "tools/greyout/grey_cel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/file_replace.h"
#include "base/mode13h.h"
#include "formats/cel.h"
#include "pc/machine.h"
#include "pc/vga_numbers.h"
#include "rasterlib/rasterlib.h"
#include "tools/common/each_file.h"

namespace greyout {
namespace {

using rasterlib::SPRITE;

constexpr const char* kCouldNotOpen = "Could not open file";
constexpr const char* kNotCel = "Not a CEL file";
constexpr const char* kNoMemory = "Not enough memory for the picture";
constexpr const char* kCouldNotWrite = "Could not write to file";

// The picture is shown and grabbed at the top-left corner of the screen, and
// a sprite is at most 255 pixels wide; a larger one keeps its pixels as read.
constexpr unsigned kMaxWidth = 255;
constexpr unsigned kMaxHeight = base::kScreenHeight;
// The largest picture a CEL header can describe: the whole file is read.
constexpr std::size_t kLargestFile = formats::cel::file_size(0xFFFF, 0xFFFF);
constexpr std::uint16_t kGreyRegisters = base::kPaletteEntries - 1;  // the last keeps its colour

std::string str(unsigned long n) {
  return std::to_string(n);
}

// Refuses a file that load_CEL would not read, so that each gets its own
// line and `reason` says what in the file was wrong. A file shorter than its
// header and palette is called short before its magic is looked at, as the
// tool always has.
const char* refuse_file(const formats::cel::Inspection& cel, std::string& reason) {
  namespace fc = formats::cel;
  if (!cel.holds(fc::Region::kPalette)) {
    reason = "the file is " + str(cel.length) +
             " bytes long, too short for a CEL header and palette (" + str(fc::kPixelOffset) + ")";
    return kNotCel;
  }
  if (cel.fault == fc::Fault::kWrongMagic) {
    reason = "it does not begin with the CEL magic number (the bytes 19 91)";
    return kNotCel;
  }
  const unsigned width = cel.fields.width;
  const unsigned height = cel.fields.height;
  if (cel.fault == fc::Fault::kCutInPixels) {
    reason = "the file ends after " + str(cel.length) + " of the " + str(cel.needed) +
             " bytes its " + str(width) + " x " + str(height) + " picture needs";
    return kNotCel;
  }
  return nullptr;
}

// The picture of a checked file into the sprite, as load_CEL reads it.
bool load_picture(SPRITE& x, const formats::cel::View& picture) {
  if (!x.allocate(static_cast<std::uint8_t>(picture.width),
                  static_cast<std::uint8_t>(picture.height))) {
    return false;
  }
  if (!picture.pixels.empty()) std::memcpy(x.spr, picture.pixels.data(), picture.pixels.size());
  return true;
}

// DAC registers first..first+count-1 become grey shades, by the video BIOS of
// the machine the library draws on.
void sum_to_grey(std::uint16_t first, std::uint16_t count) {
  pc::Registers regs;
  regs.ax = pc::kBiosSumToGrey;
  regs.bx = first;
  regs.cx = count;
  pc::machine().int10(regs);
}

// A picture's pixels held in a far-heap block, as the tool holds any
// picture, for one too large to be a sprite or to fit the screen.
class PixelBlock {
 public:
  explicit PixelBlock(std::span<const std::uint8_t> pixels)
      : block_(static_cast<std::uint8_t*>(
            rasterlib::far_heap::obtain(std::max<std::size_t>(pixels.size(), 1)))) {
    if (block_ != nullptr && !pixels.empty()) std::memcpy(block_, pixels.data(), pixels.size());
  }
  PixelBlock(const PixelBlock&) = delete;
  PixelBlock& operator=(const PixelBlock&) = delete;
  ~PixelBlock() {
    if (block_ != nullptr) rasterlib::far_heap::release(block_);
  }
  bool held() const { return block_ != nullptr; }
  const std::uint8_t* data() const { return block_; }

 private:
  std::uint8_t* block_;
};

// The header and palette of the file as save_CEL lays it out, with the grey
// palette; the pixels follow them.
std::vector<std::uint8_t> grey_head(unsigned width, unsigned height,
                                    const std::uint8_t* grey_palette) {
  std::vector<std::uint8_t> head(formats::cel::kPixelOffset);
  const formats::cel::Header header = formats::cel::make_header(static_cast<std::uint16_t>(width),
                                                                static_cast<std::uint16_t>(height));
  std::memcpy(head.data(), header.bytes, formats::cel::kHeaderSize);
  std::memcpy(head.data() + formats::cel::kPaletteOffset, grey_palette, formats::cel::kPaletteSize);
  return head;
}

// The grey file written through the temporary's own descriptor, never
// reopened, and renamed over the original.
bool save_grey(base::FileReplacement& out, unsigned width, unsigned height,
               const std::uint8_t* grey_palette, const std::uint8_t* pixels) {
  const std::vector<std::uint8_t> head = grey_head(width, height, grey_palette);
  const std::size_t count = std::size_t{width} * height;
  return out.write_all(head.data(), head.size()) && (count == 0 || out.write_all(pixels, count)) &&
         out.commit();
}

// Returns the display to text mode however the run ends.
struct TextModeAtEnd {
  TextModeAtEnd() = default;
  TextModeAtEnd(const TextModeAtEnd&) = delete;
  TextModeAtEnd& operator=(const TextModeAtEnd&) = delete;
  ~TextModeAtEnd() { rasterlib::off(); }
};

}  // namespace

bool fits_screen(unsigned width, unsigned height) {
  return width <= kMaxWidth && height <= kMaxHeight;
}

void grey_on_screen(SPRITE& x, const std::uint8_t* palette, std::uint8_t* grey) {
  std::uint8_t* screen = pc::machine().screen();
  rasterlib::pal_set(palette);
  x.block_put_sprite(0, 0, screen);
  sum_to_grey(0, kGreyRegisters);
  rasterlib::pal_get(grey);
  x.get_sprite(0, 0, screen);
}

void grey_on_dac(const std::uint8_t* palette, std::uint8_t* grey) {
  rasterlib::pal_set(palette);
  sum_to_grey(0, kGreyRegisters);
  rasterlib::pal_get(grey);
}

const char* grey_cel(const char* name, std::string& reason) {
  SPRITE x;  // the picture, empty until loaded
  rasterlib::on();
  TextModeAtEnd text_mode;

  // The file's own palette, and the picture: read through the replacement,
  // which holds the file locked until the new one is in place, so that
  // another run of the kit on it waits and then works on this run's result.
  // Nothing the largest picture a header can describe needs lies further on.
  if (name == nullptr) {
    reason = "no file named";
    return kCouldNotOpen;
  }
  base::FileReplacement out;
  std::vector<std::uint8_t> bytes;
  bool longer = false;
  base::Failure why;
  base::Rewrite opened = base::Rewrite::kCannotOpen;
  try {
    opened = base::begin_rewrite(out, name, kLargestFile, bytes, longer, why);
  } catch (const std::bad_alloc&) {
    // A picture of up to 4 GiB is read whole; memory may run out first.
    reason = "there is no room in memory to read the file";
    return kNoMemory;
  }
  if (opened == base::Rewrite::kCannotOpen) {
    reason = why.failed() ? why.text() : out.reason();
    return kCouldNotOpen;
  }
  const formats::cel::Inspection cel = formats::cel::inspect(bytes);
  if (const char* refused = refuse_file(cel, reason)) return refused;
  const formats::cel::View& picture = cel.view;
  const std::string no_room = "the far heap has no room for a " + str(picture.width) + " x " +
                              str(picture.height) + " picture";
  std::uint8_t grey_palette[formats::cel::kPaletteSize];
  const std::uint8_t* pixels = nullptr;
  std::optional<PixelBlock> large;  // the pixels of a picture that does not fit the screen
  if (fits_screen(picture.width, picture.height)) {
    if (!load_picture(x, picture)) {
      reason = no_room;
      return kNoMemory;
    }
    // Shown in its own colours, turned grey on the DAC, and grabbed back.
    grey_on_screen(x, picture.palette.data(), grey_palette);
    pixels = x.spr;
  } else {
    // Too large for a sprite or the screen: only the palette changes, so it
    // alone goes through the DAC and the pixels are kept as read.
    large.emplace(picture.pixels);
    if (!large->held()) {
      reason = no_room;
      return kNoMemory;
    }
    grey_on_dac(picture.palette.data(), grey_palette);
    pixels = large->data();
  }

  // Saved with the grey palette beside the original, then renamed over it.
  if (opened == base::Rewrite::kNotWritable) {
    reason = out.reason();
    return kCouldNotWrite;
  }
  if (!save_grey(out, picture.width, picture.height, grey_palette, pixels)) {
    reason = out.reason();
    return kCouldNotWrite;
  }
  return nullptr;
}

const char* grey_cel(const char* name) {
  std::string reason;
  return grey_cel(name, reason);
}

int run_greyout(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
  static constexpr const char* kUsage =
      "Usage: greyout FILE...\n"
      "Turns palette entries 0-254 of each CEL picture into the grey shades the\n"
      "video BIOS sums from them, through the mode-13h screen, and rewrites the\n"
      "file; entry 255, the size and the pixels stay as they were. A picture\n"
      "wider than 255 or taller than 200 does not fit the screen: only its\n"
      "palette goes through the DAC. Each file is rewritten whole or left as it\n"
      "was. For a file that fails, one line on standard output says what went\n"
      "wrong, and a second on standard error names the file and the reason.\n"
      "Exit status: 0 when every file was converted, 1 when any failed, 2 for an\n"
      "unknown option.\n"
      "\n"
      "  --help     this text\n"
      "  --version  the kit's version\n"
      "  --         ends the options (for file names that begin with -)\n";
  const tools::ToolText text{"greyout", GREYOUT_VERSION, kUsage};
  std::string reason;
  return tools::run_on_each_file(args, text, out, err, [&](const char* name) {
    const char* line = grey_cel(name, reason);
    return tools::Outcome{line, reason};
  });
}

}  // namespace greyout
