// Putting one of the kit's files on the emulated screen (show_file.h).
#include "web/show/show_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pc/devices.h"
#include "pc/machine.h"
#include "rasterlib/rasterlib.h"

using namespace rasterlib;

namespace {

constexpr int kScreenW = 320;
constexpr int kScreenH = 200;
// The array's size counts the closing NUL, so kind_of compares 12 bytes: the 11 letters and a zero
// byte after them.
constexpr char kRsdSignature[] = "SAVEtheB52s";

enum class Kind { kCel, kPcx, kRsd, kPal, kUnknown };

// Reads up to n bytes from the start and reports the whole file's size through length. A shorter
// file gives a shorter vector, so callers must check its size before indexing. The length stays
// negative if the file cannot be opened or measured, which run_show_file takes as unreadable.
std::vector<std::uint8_t> head_of(const char* name, std::size_t n, long& length) {
  std::vector<std::uint8_t> b(n);
  length = -1;
  std::FILE* fp = std::fopen(name, "rb");
  if (fp == nullptr) return {};
  b.resize(std::fread(b.data(), 1, n, fp));
  if (std::fseek(fp, 0, SEEK_END) == 0) length = std::ftell(fp);
  std::fclose(fp);
  return b;
}

// The order of the tests matters. A palette has no signature and is known only by its length of
// 768 bytes, so that test comes before the PCX one: a palette whose first byte happens to be 0x0A
// would otherwise be taken for a PCX picture.
Kind kind_of(const std::vector<std::uint8_t>& b, long length) {
  if (b.size() >= sizeof kRsdSignature &&
      std::memcmp(b.data(), kRsdSignature, sizeof kRsdSignature) == 0)
    return Kind::kRsd;
  // The word is stored low byte first: 0x19, then 0x91.
  if (b.size() >= 2 && (b[0] | b[1] << 8) == 0x9119) return Kind::kCel;
  if (length == 768) return Kind::kPal;
  if (!b.empty() && b[0] == 0x0A) return Kind::kPcx;
  return Kind::kUnknown;
}

// A width of 100 in a room of 320 gives 110; a size that fills or exceeds the room gives 0, never
// a negative position.
std::int16_t centred(int size, int room) {
  return static_cast<std::int16_t>(size < room ? (room - size) / 2 : 0);
}

bool show_sprite(const SPRITE& s, std::uint8_t* screen) {
  if (s.spr == nullptr) return false;
  s.block_put_sprite(centred(s.get_width(), kScreenW), centred(s.get_height(), kScreenH), screen);
  return true;
}

const char* show_cel(const char* name, const std::vector<std::uint8_t>& head,
                     std::uint8_t* screen) {
  SPRITE s;
  if (!load_CEL(&s, name)) return "not a CEL picture the library can read (at most 255 x 255)";
  // The palette's 768 bytes follow a 32-byte header, and run_show_file reads just these 800 bytes
  // into head.
  if (head.size() < 32 + 768) return "the CEL file is too short for its palette";
  pal_set(head.data() + 32);
  show_sprite(s, screen);
  return nullptr;
}

const char* show_rsd(const char* name, long index, std::uint8_t* screen) {
  // 32767 is the largest count the std::int16_t result can hold. The array is too big for the
  // stack, hence the heap.
  auto sprites = std::make_unique<SPRITE[]>(32767);
  const std::int16_t count = load_RSD(sprites.get(), 32767, name);
  if (count <= 0)
    return count == 0 ? "the sprite set is empty or cannot be read"
                      : "the sprite set cannot be read";
  if (index < 0 || index >= count) return "no sprite of that number in the set";
  if (!show_sprite(sprites[index], screen)) return "that sprite has no pixels";
  return nullptr;
}

const char* show_pal(const char* name, std::uint8_t* screen) {
  std::uint8_t palette[768];
  if (!load_PAL(palette, name)) return "not a palette file";
  pal_set(palette);
  // 16 x 16 cells of 20 x 12 pixels, entry k in row k / 16, column k % 16.
  for (int k = 0; k < 256; ++k) {
    // Entry 37 is in column 5 of row 2, so its cell runs from (100, 24) to (119, 35). The grid
    // covers 320 x 192, leaving the bottom 8 lines.
    const int x = (k % 16) * 20;
    const int y = (k / 16) * 12;
    fbox(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
         static_cast<std::int16_t>(x + 19), static_cast<std::int16_t>(y + 11),
         static_cast<std::int16_t>(k), screen);
  }
  return nullptr;
}

int usage(const char* why) {
  std::fprintf(stderr, "show_file: %s\nusage: show_file FILE [SPRITE] [--screenshot OUT.png]\n",
               why);
  return 2;
}

}  // namespace

// Each show function returns null when the picture is up, or a string literal saying why not.
int run_show_file(std::span<const char* const> args) {
  const char* name = nullptr;
  const char* screenshot = nullptr;
  long index = 0;
  bool have_index = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (std::strcmp(args[i], "--screenshot") == 0) {
      if (++i == args.size()) return usage("--screenshot needs a file name");
      screenshot = args[i];
    } else if (name == nullptr) {
      name = args[i];
    } else if (!have_index) {
      char* end = nullptr;
      index = std::strtol(args[i], &end, 10);
      // Refuses an argument with no digits as well as one with trailing characters, such as "12x".
      // Negative or huge numbers pass here and are refused by show_rsd's range check.
      if (end == args[i] || *end != '\0') return usage("SPRITE is a number");
      have_index = true;
    } else {
      return usage("too many arguments");
    }
  }
  if (name == nullptr) return usage("no file given");

  long length = -1;
  const std::vector<std::uint8_t> head = head_of(name, 32 + 768, length);
  if (length < 0) {
    std::fprintf(stderr, "show_file: %s: cannot be read\n", name);
    return 1;
  }
  on();
  std::uint8_t* screen = pc::machine().screen();
  const char* failure = nullptr;
  switch (kind_of(head, length)) {
    case Kind::kCel:
      failure = show_cel(name, head, screen);
      break;
    case Kind::kPcx:
      failure = PCX(name, screen, nullptr) ? nullptr : "not a 320 x 200 PCX picture of 256 colours";
      break;
    case Kind::kRsd:
      failure = show_rsd(name, index, screen);
      break;
    case Kind::kPal:
      failure = show_pal(name, screen);
      break;
    case Kind::kUnknown:
      failure = "not a CEL, PCX, RSD or PAL file";
      break;
  }
  if (failure != nullptr) {
    // Called before the message is printed, to undo the on() above.
    off();
    std::fprintf(stderr, "show_file: %s: %s\n", name, failure);
    return 1;
  }
  if (screenshot != nullptr && !pc::save_screenshot(screenshot)) {
    std::fprintf(stderr, "show_file: %s: the screenshot could not be written\n", screenshot);
    return 1;
  }
  // There is no off() on this path, so the picture stays on the screen after the run.
  return 0;
}
