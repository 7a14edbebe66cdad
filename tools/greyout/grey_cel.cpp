// The run of greyout. The picture goes through the screen: shown in its own
// colours, turned grey by the video BIOS on the DAC, grabbed back and saved
// with the DAC's palette. The user's file is replaced only once the whole
// result has been written beside it.
#include "tools/greyout/grey_cel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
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
constexpr const char* kTooWide = "Picture is wider than 255 pixels";
constexpr const char* kTooTall = "Picture is taller than 200 rows";
constexpr const char* kNoMemory = "Not enough memory for the picture";
constexpr const char* kCouldNotWrite = "Could not write to file";

// The picture is shown and grabbed at the top-left corner of the screen, and
// a sprite is at most 255 pixels wide.
constexpr unsigned kMaxWidth = 255;
constexpr unsigned kMaxHeight = base::kScreenHeight;
constexpr std::uint16_t kGreyRegisters = base::kPaletteEntries - 1;  // the last keeps its colour

std::string str(unsigned long n) {
  return std::to_string(n);
}

// Refuses a file that load_CEL would not read or that does not fit the
// screen, so that each gets its own line and `reason` says what in the file
// was wrong. A file shorter than its header and palette is called short
// before its magic is looked at, as the tool always has.
const char* refuse_file(const formats::cel::Inspection& cel, std::string& reason) {
  namespace fc = formats::cel;
  if (!cel.holds(fc::Part::kPalette)) {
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
  if (const char* refused = refuse_size(width, height)) {
    reason = width > kMaxWidth ? "the picture is " + str(width) +
                                     " pixels wide; a sprite holds at most " + str(kMaxWidth)
                               : "the picture is " + str(height) + " rows tall; the screen has " +
                                     str(kMaxHeight);
    return refused;
  }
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

// The file as save_CEL lays it out, with the grey palette: built in memory
// and written through the temporary's own descriptor, never reopened.
std::vector<std::uint8_t> grey_file(const SPRITE& x, const std::uint8_t* PAL) {
  const unsigned width = static_cast<unsigned>(x.get_width());
  const unsigned height = static_cast<unsigned>(x.get_height());
  std::vector<std::uint8_t> file(formats::cel::file_size(width, height));
  const formats::cel::Header header = formats::cel::make_header(static_cast<std::uint16_t>(width),
                                                                static_cast<std::uint16_t>(height));
  std::memcpy(file.data(), header.bytes, formats::cel::kHeaderSize);
  std::memcpy(file.data() + formats::cel::kPaletteOffset, PAL, formats::cel::kPaletteSize);
  if (width * height > 0)
    std::memcpy(file.data() + formats::cel::kPixelOffset, x.spr, width * height);
  return file;
}

// Returns the display to text mode however the run ends.
struct TextModeAtEnd {
  TextModeAtEnd() = default;
  TextModeAtEnd(const TextModeAtEnd&) = delete;
  TextModeAtEnd& operator=(const TextModeAtEnd&) = delete;
  ~TextModeAtEnd() { rasterlib::off(); }
};

}  // namespace

const char* refuse_size(unsigned width, unsigned height) {
  if (width > kMaxWidth) return kTooWide;
  if (height > kMaxHeight) return kTooTall;
  return nullptr;
}

void grey_on_screen(SPRITE& x, const std::uint8_t* palette, std::uint8_t* grey) {
  std::uint8_t* screen = pc::machine().screen();
  rasterlib::pal_set(palette);
  x.block_put_sprite(0, 0, screen);
  sum_to_grey(0, kGreyRegisters);
  rasterlib::pal_get(grey);
  x.get_sprite(0, 0, screen);
}

const char* grey_cel(const char* name, std::string& reason) {
  SPRITE x;  // the picture, empty until loaded
  rasterlib::on();
  TextModeAtEnd text_mode;

  // The file's own palette, and the picture: read through the replacement,
  // which holds the file locked until the new one is in place, so that
  // another run of the kit on it waits and then works on this run's result.
  // Nothing a picture that fits the screen can need lies further on.
  if (name == nullptr) {
    reason = "no file named";
    return kCouldNotOpen;
  }
  base::FileReplacement out;
  std::vector<std::uint8_t> bytes;
  bool longer = false;
  base::Failure why;
  const base::Rewrite opened = base::begin_rewrite(
      out, name, formats::cel::file_size(kMaxWidth, kMaxHeight), bytes, longer, why);
  if (opened == base::Rewrite::kCannotOpen) {
    reason = why.failed() ? why.text() : out.reason();
    return kCouldNotOpen;
  }
  const formats::cel::Inspection cel = formats::cel::inspect(bytes);
  if (const char* refused = refuse_file(cel, reason)) return refused;
  const formats::cel::View& picture = cel.view;
  if (!load_picture(x, picture)) {
    reason = "the far heap has no room for a " + str(picture.width) + " x " + str(picture.height) +
             " picture";
    return kNoMemory;
  }

  // Shown in its own colours, turned grey on the DAC, and grabbed back.
  std::uint8_t PAL[formats::cel::kPaletteSize];
  grey_on_screen(x, picture.palette.data(), PAL);

  // Saved with the grey palette beside the original, then renamed over it.
  if (opened == base::Rewrite::kNotWritable) {
    reason = out.reason();
    return kCouldNotWrite;
  }
  const std::vector<std::uint8_t> grey = grey_file(x, PAL);
  if (!out.write_all(grey.data(), grey.size()) || !out.commit()) {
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
      "file; entry 255, the size and the pixels stay as they were. Each file is\n"
      "rewritten whole or left as it was. For a file that fails, one line on\n"
      "standard output says what went wrong, and a second on standard error\n"
      "names the file and the reason.\n"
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
