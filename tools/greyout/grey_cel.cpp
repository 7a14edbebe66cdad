// The run of greyout. The picture goes through the screen: shown in its own
// colours, turned grey by the video BIOS on the DAC, grabbed back and saved
// with the DAC's palette. The user's file is replaced only once the whole
// result has been written beside it.
#include "tools/greyout/grey_cel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/file_replace.h"
#include "formats/cel.h"
#include "pc/machine.h"
#include "pc/vga_numbers.h"
#include "rasterlib/rasterlib.h"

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
constexpr unsigned kMaxHeight = rasterlib::kHeight;
constexpr std::uint16_t kGreyRegisters = 255;  // entry 255 keeps its colour

// What the run needs to know of the file before it shows anything.
struct CelFile {
  unsigned width = 0;
  unsigned height = 0;
  std::uint8_t palette[formats::cel::kPaletteSize] = {};
};

// Reads the header and palette, and refuses a file that load_CEL would not
// read or that does not fit the screen, so that each gets its own line.
const char* inspect(const char* name, CelFile& file) {
  if (name == nullptr) return kCouldNotOpen;
  std::FILE* fp = std::fopen(name, "rb");
  if (fp == nullptr) return kCouldNotOpen;
  std::uint8_t head[formats::cel::kPixelOffset];
  const std::size_t got = std::fread(head, 1, sizeof head, fp);
  const long length = std::fseek(fp, 0, SEEK_END) == 0 ? std::ftell(fp) : -1;
  std::fclose(fp);

  if (got != sizeof head ||
      formats::read_u16(head + formats::cel::kMagicOffset) != formats::cel::kMagic)
    return kNotCel;
  file.width = formats::read_u16(head + formats::cel::kWidthOffset);
  file.height = formats::read_u16(head + formats::cel::kHeightOffset);
  if (file.width > kMaxWidth) return kTooWide;
  if (file.height > kMaxHeight) return kTooTall;
  if (length < 0 ||
      static_cast<unsigned long>(length) < formats::cel::file_size(file.width, file.height)) {
    return kNotCel;  // cut off inside the pixels
  }
  std::memcpy(file.palette, head + formats::cel::kPaletteOffset, formats::cel::kPaletteSize);
  return nullptr;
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

// Reads the file save_CEL wrote back whole, puts the palette at its place and
// writes it whole again. The buffer holds the largest file the run can save,
// so the file never comes out shorter.
bool patch_palette(const char* path, const std::uint8_t* PAL, std::size_t size) {
  static std::uint8_t cbuf[formats::cel::file_size(kMaxWidth, kMaxHeight)];
  if (size > sizeof cbuf) return false;
  std::FILE* fp = std::fopen(path, "rb");
  if (fp == nullptr) return false;
  const std::size_t got = std::fread(cbuf, 1, size, fp);
  const bool at_end = std::fgetc(fp) == EOF;
  std::fclose(fp);
  if (got != size || !at_end) return false;

  std::memcpy(cbuf + formats::cel::kPaletteOffset, PAL, formats::cel::kPaletteSize);
  fp = std::fopen(path, "wb");
  if (fp == nullptr) return false;
  bool ok = std::fwrite(cbuf, 1, size, fp) == size;
  ok = std::fclose(fp) == 0 && ok;
  return ok;
}

// Returns the display to text mode however the run ends.
struct TextModeAtEnd {
  TextModeAtEnd() = default;
  TextModeAtEnd(const TextModeAtEnd&) = delete;
  TextModeAtEnd& operator=(const TextModeAtEnd&) = delete;
  ~TextModeAtEnd() { rasterlib::off(); }
};

}  // namespace

const char* grey_cel(const char* name) {
  SPRITE x;  // the picture, empty until loaded
  rasterlib::on();
  TextModeAtEnd text_mode;
  std::uint8_t* screen = pc::machine().screen();

  // The file's own palette, and the picture.
  CelFile file;
  if (const char* refused = inspect(name, file)) return refused;
  // The file has just been checked, so what is left to fail is the block.
  if (!rasterlib::load_CEL(&x, name)) return kNoMemory;

  // Shown in its own colours, turned grey on the DAC, and grabbed back.
  rasterlib::pal_set(file.palette);
  x.block_put_sprite(0, 0, screen);
  sum_to_grey(0, kGreyRegisters);
  std::uint8_t PAL[formats::cel::kPaletteSize];
  rasterlib::pal_get(PAL);
  x.get_sprite(0, 0, screen);

  // Saved with the grey palette beside the original, then renamed over it.
  base::FileReplacement out;
  if (!out.begin(name)) return kCouldNotWrite;
  if (!rasterlib::save_CEL(&x, out.temp_path())) return kCouldNotWrite;
  if (!patch_palette(out.temp_path(), PAL, formats::cel::file_size(file.width, file.height))) {
    return kCouldNotWrite;
  }
  if (!out.commit()) return kCouldNotWrite;
  return nullptr;
}

}  // namespace greyout
