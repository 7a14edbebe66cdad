// The reason every file routine of the library leaves in last_file_error():
// its kind, its message and errno for each way a load or a save fails, with
// the routine's own result unchanged beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "rasterlib/rasterlib.h"
#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using rasterlib::FileErrorKind;
using rasterlib::SPRITE;
using testsupport::Bytes;
namespace far_heap = rasterlib::far_heap;

// The size goes in as 16-bit fields, so a width of 300 survives the cast and can stand for a
// picture beyond a sprite's 255. The pixel count is multiplied as size_t, clear of that 16-bit
// range.
Bytes cel_file(unsigned width, unsigned height) {
  return testsupport::cel_bytes_filled(static_cast<std::uint16_t>(width),
                                       static_cast<std::uint16_t>(height),
                                       std::size_t{width} * height, 7);
}

// The bytes without their last `drop` (a copy of the rest, which no
// compiler takes for a growing resize).
Bytes cut(const Bytes& b, std::size_t drop) {
  // The drop is held to the size, so cutting more than there is gives an empty result and not an
  // iterator before the beginning.
  return Bytes(b.begin(), b.end() - static_cast<std::ptrdiff_t>(std::min(drop, b.size())));
}

// The first 24 bytes of a PNG: the signature, then the IHDR chunk as far as its width and height
// of 1. That is enough to be named as a PNG, though no picture follows.
const Bytes kPngStart = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                         'I',  'H', 'D', 'R', 0,    0,    0,    1,    0, 0, 0, 1};

// An RSD set of `count` sprites of 2 x 3.
Bytes rsd_file(int count) {
  // The 12 bytes here and the two of the count put the first sprite at byte 14. Each sprite takes
  // 2 + 6 bytes, so a set of 4 is 46 bytes long. Without its last 2 it ends inside the sprite from
  // byte 38, which the message calls sprite 3, counting from 0.
  Bytes b = {'S', 'A', 'V', 'E', 't', 'h', 'e', 'B', '5', '2', 's', 0};
  // The count is stored low byte first and the high byte is fixed at 0, so the argument must stay
  // within 0 to 255.
  b.push_back(static_cast<std::uint8_t>(count));
  b.push_back(0);
  for (int i = 0; i < count; ++i) {
    b.push_back(3);  // height, then width
    b.push_back(2);
    // The fill differs from sprite to sprite: sprite 0 is all 1, sprite 1 all 2.
    b.insert(b.end(), 6, static_cast<std::uint8_t>(i + 1));
  }
  return b;
}

// A PCX file of 320 columns and rows 0 to last_row, its pixels `runs` runs
// of 63 (1016 of them fill 320 x 200), then the marker and a palette.
Bytes pcx_file(unsigned last_row, std::size_t runs) {
  // The header is 128 bytes, and whatever is not set below stays 0, the first column and first row
  // among them.
  Bytes f(128, 0);
  f[0] = 0x0A;
  f[1] = 5;
  f[2] = 1;
  f[3] = 8;
  // The last column, low byte first: 0x013F is 319, which makes 320 columns counted from 0.
  f[8] = 0x3F;
  f[9] = 0x01;
  // Only the low byte of the last row is written, so last_row must be at most 255. 199 gives the
  // 200 rows the loader takes; 99 gives a well-formed header of the wrong shape.
  f[10] = static_cast<std::uint8_t>(last_row);
  f[65] = 1;
  // Bytes to a row, low byte first: 0x0140 is 320, in agreement with the columns above.
  f[66] = 0x40;
  f[67] = 0x01;
  f[68] = 1;
  // Runs go on across row ends, as 63 does not divide 320. 1016 runs give 64008 pixels, 8 more
  // than the 64000 needed, while 1015 would give only 63945. The 1000 runs of the cut short case
  // give 63000, which ends in row 196.
  for (std::size_t i = 0; i < runs; ++i) {
    // The top two bits mark a run and the low six hold its length, so 0xFF is the longest there
    // is; the next byte is the colour repeated.
    f.push_back(0xFF);  // a run of 63
    f.push_back(5);
  }
  f.push_back(0x0C);
  f.insert(f.end(), 768, 0);
  return f;
}

// One row of the table: the file to prepare, the call to make on it, and what the call must return
// and leave in last_file_error().
struct Case {
  const char* what;
  Bytes content;  // what the file "in" holds, when write_it
  // Kept apart from content because an empty file and an absent one fail differently: empty
  // content gives kCutShort when written, and no file gives kMissing.
  bool write_it;
  std::size_t heap_limit;  // far_heap limit during the call (SIZE_MAX: none)
  std::function<std::int16_t(const std::string& in, const std::string& dir)> call;
  std::int16_t result;  // what the routine gives, as it always has
  FileErrorKind kind;
  const char* message_ends;  // the message after "<path>: " ends with this
  int error;                 // errno, 0 for a file at fault
};

// Shared by the PCX and PAL cases as somewhere to load to and save from. No case looks at what
// they hold, so what one case leaves there does not matter to the next.
std::uint8_t palette[768];
std::uint8_t frame[64000];

std::int16_t cel(const std::string& in) {
  SPRITE s;
  return rasterlib::load_CEL(&s, in.c_str());
}
std::int16_t rsd(const std::string& in, int capacity) {
  // The array has exactly the capacity the loader is told, so the case of 4 sprites into 2 has no
  // spare elements behind it.
  std::vector<SPRITE> s(static_cast<std::size_t>(capacity));
  return rasterlib::load_RSD(s.data(), static_cast<std::int16_t>(capacity), in.c_str());
}
std::int16_t save_cel(const std::string& to) {
  SPRITE s;
  // The sprite gets a pixel block first, so that a bad path is the reason reported and not
  // kNoPixels. The pixels are left unset, as only the result and the reason are judged.
  s.allocate(2, 2);
  return rasterlib::save_CEL(&s, to.c_str());
}
std::int16_t save_rsd(const std::string& to) {
  SPRITE s[1];
  s[0].allocate(2, 2);
  return rasterlib::save_RSD(s, 1, to.c_str());
}

const std::size_t kNoLimit = SIZE_MAX;
using In = const std::string&;

// Built at the first call, from inside a test, when kPngStart and the other constants of the file
// are already initialised. The heap limits are chosen to fall between sizes: 50 is below the 100
// pixels of a 10 x 10 sprite, and 10 has room for the 6 pixels of one RSD sprite but not for the
// 12 of two, so sprite 1 is the one refused.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"CEL missing",
       {},
       false,
       kNoLimit,
       [](In in, In) { return cel(in + "x"); },
       0,
       FileErrorKind::kMissing,
       "",
       ENOENT},
      {"CEL given a PNG", kPngStart, true, kNoLimit, [](In in, In) { return cel(in); }, 0,
       FileErrorKind::kNotThisKind, "not a CEL file (it is a PNG picture)", 0},
      {"CEL of no kind", Bytes(900, 'z'), true, kNoLimit, [](In in, In) { return cel(in); }, 0,
       FileErrorKind::kNotThisKind, "not a CEL file", 0},
      {"CEL cut short", cut(cel_file(10, 10), 1), true, kNoLimit, [](In in, In) { return cel(in); },
       0, FileErrorKind::kCutShort, "", 0},
      {"CEL empty",
       {},
       true,
       kNoLimit,
       [](In in, In) { return cel(in); },
       0,
       FileErrorKind::kCutShort,
       "is empty",
       0},
      {"CEL too big", cel_file(300, 2), true, kNoLimit, [](In in, In) { return cel(in); }, 0,
       FileErrorKind::kTooBig, "a 300 x 2 picture is larger than a sprite (at most 255 x 255)", 0},
      {"CEL heap refused", cel_file(10, 10), true, 50, [](In in, In) { return cel(in); }, 0,
       FileErrorKind::kNoMemory, "no memory for a 10 x 10 sprite", 0},
      {"CEL a folder",
       {},
       false,
       kNoLimit,
       [](In, In dir) { return cel(dir); },
       0,
       FileErrorKind::kUnreadable,
       "",
       EISDIR},
      {"CEL loaded", cel_file(10, 10), true, kNoLimit, [](In in, In) { return cel(in); }, 1,
       FileErrorKind::kNone, "", 0},
      {"CEL null sprite", cel_file(1, 1), true, kNoLimit,
       [](In in, In) { return rasterlib::load_CEL(nullptr, in.c_str()); }, 0,
       FileErrorKind::kNoArgument, "no sprite given", 0},
      {"save_CEL into a missing folder",
       {},
       false,
       kNoLimit,
       [](In, In dir) { return save_cel(dir + "/none/out.cel"); },
       0,
       FileErrorKind::kCouldNotWrite,
       "",
       ENOENT},
      {"save_CEL over a folder",
       {},
       false,
       kNoLimit,
       [](In, In dir) { return save_cel(dir); },
       0,
       FileErrorKind::kCouldNotWrite,
       "",
       EISDIR},
      {"save_CEL of a refused sprite",
       {},
       false,
       kNoLimit,
       [](In in, In) {
         SPRITE s;
         // With no heap at all the allocation is refused, which leaves a sprite that knows its
         // size, 4 x 5, but has no pixels.
         far_heap::set_limit(0);
         s.allocate(4, 5);
         // Lifted before the save, so that the missing pixel block is the only thing that can stop
         // it.
         far_heap::remove_limit();
         return rasterlib::save_CEL(&s, in.c_str());
       },
       0,
       FileErrorKind::kNoPixels,
       "the 4 x 5 sprite has no pixel block to write",
       0},
      {"save_CEL written",
       {},
       false,
       kNoLimit,
       [](In in, In) { return save_cel(in); },
       1,
       FileErrorKind::kNone,
       "",
       0},
      {"RSD of 4 into an array of 2", rsd_file(4), true, kNoLimit,
       [](In in, In) { return rsd(in, 2); }, 0, FileErrorKind::kNoRoom,
       "holds 4 sprites; the array has room for 2", 0},
      {"RSD cut short", cut(rsd_file(4), 2), true, kNoLimit, [](In in, In) { return rsd(in, 4); },
       0, FileErrorKind::kCutShort, "cut off in sprite 3 of 4; the sprites before it were loaded",
       0},
      {"RSD given a CEL", cel_file(4, 4), true, kNoLimit, [](In in, In) { return rsd(in, 4); }, 0,
       FileErrorKind::kNotThisKind, "not an RSD file (it is a CEL picture)", 0},
      {"RSD missing",
       {},
       false,
       kNoLimit,
       [](In in, In) { return rsd(in + "x", 4); },
       0,
       FileErrorKind::kMissing,
       "",
       ENOENT},
      {"RSD heap refused", rsd_file(2), true, 10, [](In in, In) { return rsd(in, 2); }, 0,
       FileErrorKind::kNoMemory, "no memory for sprite 1 (2 x 3)", 0},
      {"RSD of no sprites", rsd_file(0), true, kNoLimit, [](In in, In) { return rsd(in, 2); }, 0,
       FileErrorKind::kNone, "", 0},
      {"RSD loaded", rsd_file(3), true, kNoLimit, [](In in, In) { return rsd(in, 3); }, 3,
       FileErrorKind::kNone, "", 0},
      {"save_RSD into a missing folder",
       {},
       false,
       kNoLimit,
       [](In, In dir) { return save_rsd(dir + "/none/out.rsd"); },
       0,
       FileErrorKind::kCouldNotWrite,
       "",
       ENOENT},
      {"PCX missing",
       {},
       false,
       kNoLimit,
       [](In in, In) { return rasterlib::PCX((in + "x").c_str(), frame, palette); },
       0,
       FileErrorKind::kMissing,
       "",
       ENOENT},
      {"PCX given a CEL", cel_file(10, 10), true, kNoLimit,
       [](In in, In) { return rasterlib::PCX(in.c_str(), frame, palette); }, 0,
       FileErrorKind::kNotThisKind, "not a PCX file (it is a CEL picture)", 0},
      {"PCX given a short PNG", kPngStart, true, kNoLimit,
       [](In in, In) { return rasterlib::PCX(in.c_str(), frame, palette); }, 0,
       FileErrorKind::kNotThisKind, "not a PCX file (it is a PNG picture)", 0},
      {"PCX cut short", pcx_file(199, 1000), true, kNoLimit,
       [](In in, In) { return rasterlib::PCX(in.c_str(), frame, palette); }, 0,
       FileErrorKind::kCutShort, "the picture ends before its last row", 0},
      {"PCX of another shape", pcx_file(99, 1000), true, kNoLimit,
       [](In in, In) { return rasterlib::PCX(in.c_str(), frame, palette); }, 0,
       FileErrorKind::kUnsupported, "not a 320 x 200 picture of 256 colours", 0},
      {"PCX loaded", pcx_file(199, 1016), true, kNoLimit,
       [](In in, In) { return rasterlib::PCX(in.c_str(), frame, palette); }, 1,
       FileErrorKind::kNone, "", 0},
      {"PCX a folder",
       {},
       false,
       kNoLimit,
       [](In, In dir) { return rasterlib::PCX(dir.c_str(), frame, palette); },
       0,
       FileErrorKind::kUnreadable,
       "",
       EISDIR},
      {"PAL cut short", Bytes(700, 1), true, kNoLimit,
       [](In in, In) { return rasterlib::load_PAL(palette, in.c_str()); }, 0,
       FileErrorKind::kCutShort, "a palette takes 768 bytes; this one has 700", 0},
      {"PAL given a PNG", kPngStart, true, kNoLimit,
       [](In in, In) { return rasterlib::load_PAL(palette, in.c_str()); }, 0,
       FileErrorKind::kNotThisKind, "not a PAL file (it is a PNG picture)", 0},
      {"PAL missing",
       {},
       false,
       kNoLimit,
       [](In in, In) { return rasterlib::load_PAL(palette, (in + "x").c_str()); },
       0,
       FileErrorKind::kMissing,
       "",
       ENOENT},
      {"save_PAL into a missing folder",
       {},
       false,
       kNoLimit,
       [](In, In dir) { return rasterlib::save_PAL(palette, (dir + "/none/p.pal").c_str()); },
       0,
       FileErrorKind::kCouldNotWrite,
       "",
       ENOENT},
      {"save_PAL written",
       {},
       false,
       kNoLimit,
       [](In in, In) { return rasterlib::save_PAL(palette, in.c_str()); },
       1,
       FileErrorKind::kNone,
       "",
       0},
  };
  return table;
}

bool ends_with(const std::string& s, const std::string& tail) {
  // The sizes are compared first because the subtraction is unsigned and would wrap for a tail
  // longer than the string. An empty tail matches any string.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(FileError, EachFailureSaysWhyAndKeepsItsResult) {
  pc::machine().reset();
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so that "in" is absent unless this case writes it.
    testsupport::TempDir dir;
    const std::string in = dir / "in";
    if (c.write_it) testsupport::write_bytes(in, c.content);
    // A failure before it must not linger into a success.
    SPRITE stale;
    rasterlib::load_CEL(&stale, (dir / "absent").c_str());
    // Makes sure the earlier failure is really on record; without it a success that never cleared
    // the record could pass unnoticed.
    ASSERT_EQ(rasterlib::last_file_error().kind, FileErrorKind::kMissing);

    // Set after the load above and removed right after the call, so that it bears on the routine
    // under test alone and does not reach the next case.
    if (c.heap_limit != kNoLimit) far_heap::set_limit(c.heap_limit);
    const std::int16_t result = c.call(in, dir.path());
    far_heap::remove_limit();

    EXPECT_EQ(result, c.result);
    // Read before another file routine runs, since each leaves its own reason in the same place.
    const rasterlib::FileError& e = rasterlib::last_file_error();
    EXPECT_EQ(e.kind, c.kind) << e.message;
    EXPECT_EQ(e.error, c.error) << e.message;
    if (c.kind == FileErrorKind::kNone) {
      EXPECT_EQ(e.message, "");
    } else {
      // The file is named first, as the caller gave it.
      EXPECT_NE(e.message.find(": "), std::string::npos) << e.message;
      // Where the table gives an empty ending this holds for any message: the wording is left
      // open, and kind and errno carry the check.
      EXPECT_TRUE(ends_with(e.message, c.message_ends)) << e.message;
      // The 2 is for the ": " after the path, so something must stand before it. "is empty" has 8
      // characters, and its message must have more than 10.
      EXPECT_GT(e.message.size(), std::string(c.message_ends).size() + 2) << e.message;
    }
  }
}

TEST(FileError, MessageNamesTheFileAsGiven) {
  testsupport::TempDir dir;
  const std::string ship = dir / "ship.cel";
  testsupport::write_bytes(ship, kPngStart);
  SPRITE s;
  EXPECT_EQ(rasterlib::load_CEL(&s, ship.c_str()), 0);
  // The whole message is compared here, path included, where the table checks only its end. The
  // name ends in .cel, so the PNG is told by its content.
  EXPECT_EQ(rasterlib::last_file_error().message, ship + ": not a CEL file (it is a PNG picture)");
  EXPECT_EQ(s.spr, nullptr);
}

TEST(LoadCelPalette, GivesTheFilesPaletteOnlyWhenLoaded) {
  pc::machine().reset();
  testsupport::TempDir dir;
  Bytes levels(768);
  // Values of 0 to 63, the range of a 6-bit DAC level, changing from byte to byte so that a
  // palette copied from the wrong offset would show.
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<std::uint8_t>(i % 64);
  const Bytes file = testsupport::cel_bytes(3, 2, levels, Bytes(6, 9));
  testsupport::write_bytes(dir / "a.cel", file);
  // The palette stands before the pixels in a CEL, so losing the last byte costs one pixel and
  // leaves the palette whole. The loader could hand it over, and must not.
  testsupport::write_bytes(dir / "cut.cel", cut(file, 1));

  std::uint8_t got[768];
  // 0xEE is above 63 and so can't be a level from the file; finding it afterwards means the byte
  // was not written.
  std::fill(std::begin(got), std::end(got), 0xEE);
  SPRITE cut_sprite;
  EXPECT_EQ(rasterlib::load_CEL(&cut_sprite, (dir / "cut.cel").c_str(), got), 0);
  EXPECT_EQ(got[0], 0xEE);
  EXPECT_EQ(got[767], 0xEE);

  SPRITE s;
  // An ASSERT, because the checks below read through s.spr, which a failed load would not have
  // filled.
  ASSERT_EQ(rasterlib::load_CEL(&s, (dir / "a.cel").c_str(), got), 1);
  EXPECT_EQ(Bytes(got, got + 768), levels);
  // Width in the high byte, height in the low one: 3 x 2 is 0x0302.
  EXPECT_EQ(s.WxH, 0x0302);
  EXPECT_EQ(Bytes(s.spr, s.spr + 6), Bytes(6, 9));
  // The DAC is left alone: the palette is the caller's to set.
  std::uint8_t dac[768];
  // The reset at the start left the DAC at zero, so any level of the file set by the load would
  // show here.
  rasterlib::pal_get(dac);
  EXPECT_EQ(Bytes(dac, dac + 768), Bytes(768, 0));

  // A null palette is allowed and means the caller does not want it; the sprite is loaded just the
  // same.
  SPRITE without;
  EXPECT_EQ(rasterlib::load_CEL(&without, (dir / "a.cel").c_str(), nullptr), 1);
  EXPECT_EQ(without.WxH, 0x0302);
}

}  // namespace
