// celconv end to end: the tool run on files made byte by byte here, or by
// Pillow, and its PNG output read back by Pillow, an independent reader.
// Cases that need Pillow skip when no python3 here has it.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/pillow.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::byte_pattern;
using testsupport::Bytes;
using testsupport::cel_bytes;
using testsupport::pillow;
using testsupport::pillow_reads;
using testsupport::PillowSees;
using testsupport::read_bytes;
using testsupport::RunResult;
using testsupport::snapshot;
using testsupport::TempDir;
using testsupport::write_bytes;

// Options are taken by value, so a caller's folder or user setting is kept while stderr capture is
// forced on: most tests here check r.err as well as the exit status. Nothing is asserted in this
// helper, so a caller has to check the status before it trusts an output file.
RunResult celconv(const std::vector<std::string>& args, testsupport::RunOptions options = {}) {
  options.capture_stderr = true;
  return testsupport::run_tool(CELCONV_PATH, args, options);
}

// Makes names in the arguments relative to the test's folder. The refusal cases need this, since
// their messages are matched by the bare name, as in "o.png: is a folder", and the snapshots taken
// of that folder would then catch a stray output.
testsupport::RunOptions in_folder(const std::string& cwd) {
  testsupport::RunOptions options;
  options.cwd = cwd;
  return options;
}

// ------------------------------------------------------------------ Pillow

#define ASSERT_RUNS(r) ASSERT_TRUE((r).exited && (r).status == 0) << (r) << (r).err

// This has to be a macro that stands directly in the test body, because GTEST_SKIP returns from
// the function it is written in. In a helper function it would leave only the helper, and the test
// would go on without Pillow.
#define REQUIRE_PILLOW() \
  if (!testsupport::have_pillow()) GTEST_SKIP() << "no Pillow for /usr/bin/python3 (python3-pil)"

// ---------------------------------------------------------------- fixtures

// 6-bit levels to 8 bits: the level's bits, then its top two again.
std::uint8_t scaled(std::uint8_t level) {
  // Level 63 gives 252 | 3 = 255, level 32 gives 128 | 2 = 130 and level 0 stays 0, so the full
  // 8-bit range is reached. Shifting the result right by 2 gives the level back, which makes round
  // trips exact. Only levels 0 to 63 are meaningful: the cast drops the high bits of a larger one.
  return static_cast<std::uint8_t>(level << 2 | level >> 4);
}

// Converts a whole palette in place order, three bytes to an entry, to give the bytes a PNG or PCX
// palette should hold for a palette of 6-bit levels.
Bytes scaled(const Bytes& levels) {
  Bytes b;
  for (std::uint8_t v : levels) b.push_back(scaled(v));
  return b;
}

// True when `level` is a 6-bit level whose 8-bit value lies nearest `channel`.
bool nearest_level(std::uint8_t level, std::uint8_t channel) {
  // A value above 63 has to be turned down first, because scaled() would wrap it into a plausible
  // small number: 64 becomes 4.
  if (level > 63) return false;
  const int d = std::abs(scaled(level) - channel);
  // Tries all 64 levels and fails only on one that is strictly nearer, so a tie accepts either
  // neighbour. For channel 2, level 0 (value 0) and level 1 (value 4) are both 2 away and both
  // pass.
  for (int v = 0; v < 64; ++v) {
    if (std::abs(scaled(static_cast<std::uint8_t>(v)) - channel) < d) return false;
  }
  return true;
}

// Every level 0-63 in each of red, green and blue, in different orders.
Bytes all_levels_palette() {
  // The multipliers 1, 5 and 3 are odd, so each channel runs through all 64 levels, but the whole
  // pattern repeats after 64 entries: entry k equals entry k + 64. The 256 entries therefore hold
  // just 64 distinct colours. The info test expects that number, and the palette lookup test
  // relies on entry 70 repeating entry 6.
  Bytes p;
  for (unsigned k = 0; k < 256; ++k) {
    p.push_back(static_cast<std::uint8_t>(k % 64));
    p.push_back(static_cast<std::uint8_t>((5 * k + 1) % 64));
    p.push_back(static_cast<std::uint8_t>(63 - (3 * k) % 64));
  }
  return p;
}

// Stores the low byte first: 300 is written as 2C 01. It overwrites in place and never grows the
// vector, so b must already reach at + 2 bytes. Bits above the sixteenth are dropped.
void put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A PCX header for a width x height picture of 8 bits in one plane.
Bytes pcx_header(unsigned width, unsigned height) {
  Bytes h(128, 0);
  h[0] = 0x0A;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  // The window holds the last column and row, not the sizes, so 320 x 200 is stored as 319 and 199
  // with the zero-filled left and top as its start. Both sides must be at least 1, or the
  // subtraction wraps.
  put16(h, 8, width - 1);
  put16(h, 10, height - 1);
  put16(h, 12, 72);
  put16(h, 14, 72);
  h[65] = 1;
  put16(h, 66, width);
  put16(h, 68, 1);
  return h;
}

// `pixels` run-length-encoded runs of colour 9, then the marked palette.
Bytes pcx_file(unsigned width, unsigned height, std::size_t pixels, const Bytes& palette8) {
  // The number of pixels is separate from the sides so that a test can encode too few: 60000
  // pixels under a 320 x 200 header make a picture that ends early.
  Bytes b = pcx_header(width, height);
  for (std::size_t left = pixels; left > 0;) {
    // A run's count has six bits, so 63 is the longest run. 64000 pixels become 1015 runs of 63
    // and a last one of 55, whose count byte is 0xF7. Since 320 is not a multiple of 63, the runs
    // also cross the ends of rows.
    const std::size_t n = std::min<std::size_t>(left, 63);
    b.push_back(static_cast<std::uint8_t>(0xC0 | n));
    b.push_back(9);
    left -= n;
  }
  // With a palette of 768 bytes after it, the marker lies exactly 769 bytes from the end. The test
  // of a missing marker overwrites that byte.
  b.push_back(0x0C);
  b.insert(b.end(), palette8.begin(), palette8.end());
  return b;
}

// Pixels are held row by row, width * height bytes of them. Neither side may pass 255, because
// rsd_bytes() stores each in a single byte.
struct Sprite {
  unsigned width, height;
  Bytes pixels;
};

// Builds a 14-byte header (eleven signature characters, a zero, a two-byte count with its low byte
// first), then the sprites, height before width. For a 3 x 2 and a 1 x 1 sprite the first pixels
// start at 16, the second sprite's at 24, and the file is 25 bytes long. A sprite without pixels
// still takes its two size bytes.
Bytes rsd_bytes(const std::vector<Sprite>& sprites) {
  const std::string signature = "SAVEtheB52s";
  Bytes b(signature.begin(), signature.end());
  b.push_back(0);
  b.push_back(static_cast<std::uint8_t>(sprites.size()));
  b.push_back(static_cast<std::uint8_t>(sprites.size() >> 8));
  for (const Sprite& s : sprites) {
    b.push_back(static_cast<std::uint8_t>(s.height));
    b.push_back(static_cast<std::uint8_t>(s.width));
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  }
  return b;
}

// The file holds 6-bit levels, so compare it with an 8-bit palette only after scaled().
Bytes default_palette() {
  return read_bytes(std::string(TEST_DATA_DIR) + "/vga-mode13h-default.pal");
}

// ------------------------------------------------------------ command line

TEST(CelconvCommandLine, HelpAndVersionOnStandardOutput) {
  RunResult help = celconv({"--help"});
  EXPECT_EQ(help.status, 0) << help;
  for (const char* command : {"cel-to-png", "png-to-cel", "pcx-to-png", "pcx-to-cel", "pal-to-png",
                              "png-to-pal", "rsd-to-cels", "rsd-to-pngs", "dir-to-rsd", "info"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  }
  EXPECT_EQ(help.err, "");
  RunResult version = celconv({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("celconv ") + KIT_VERSION + "\n");
}

// Status 2 marks a mistake in the command line, apart from status 1, which the refusals further
// down expect for files that cannot be converted. The message has to point to the help, and
// standard output stays empty.
TEST(CelconvCommandLine, MistakesGiveStatusTwoAndNoFile) {
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"frobnicate", "a", "b"},
      {"cel-to-png", "in.cel"},
      {"cel-to-png", "in.cel", "out.png", "extra"},
      {"cel-to-png", "--palette", "p.pal", "in.cel", "out.png"},  // not its option
      {"rsd-to-cels", "in.rsd", "dir", "--palette"},
      {"info", "-x", "in.cel"},
  };
  TempDir dir;
  // A good input is present, so the cel-to-png cases cannot fail merely because in.cel is missing:
  // the arguments alone have to be the cause.
  write_bytes(dir / "in.cel", cel_bytes(2, 2, all_levels_palette(), byte_pattern(4, 1)));
  const auto before = snapshot(dir.path());
  for (const auto& args : mistakes) {
    RunResult r = celconv(args, in_folder(dir.path()));
    EXPECT_EQ(r.status, 2) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("celconv --help"), std::string::npos) << r;
  }
  EXPECT_EQ(testsupport::differences(before, snapshot(dir.path())), "");
}

// --------------------------------------------------------------------- CEL

struct Size {
  unsigned width, height;
};
// Odd and asymmetric, one wider than a sprite can be.
const Size kCelSizes[] = {{37, 5}, {300, 2}, {1, 1}};

// The whole file is compared, header and palette included. This can hold because a palette PNG
// keeps indices and entry order, and a level scaled to 8 bits still has its six bits on top: 37
// becomes 150, and 150 / 4 is 37 again. The width of 300 needs both bytes of its field.
TEST(CelconvCel, ThroughPngAndBackGivesTheSameBytes) {
  TempDir dir;
  for (Size s : kCelSizes) {
    const Bytes cel = cel_bytes(s.width, s.height, all_levels_palette(),
                                byte_pattern(std::size_t{s.width} * s.height, s.width));
    write_bytes(dir / "in.cel", cel);
    ASSERT_EQ(celconv({"cel-to-png", dir / "in.cel", dir / "mid.png"}).status, 0);
    RunResult back = celconv({"png-to-cel", dir / "mid.png", dir / "out.cel"});
    ASSERT_EQ(back.status, 0) << back;
    EXPECT_EQ(read_bytes(dir / "out.cel"), cel) << s.width << " x " << s.height;
  }
}

// The round trip would also pass if both directions made the same mistake, such as swapped
// channels, so here a reader outside the kit judges the PNG. Mode P means that the pixels it
// returns are palette indices rather than colours.
TEST(CelconvCel, PillowSeesTheCelsIndicesAndScaledPalette) {
  REQUIRE_PILLOW();
  TempDir dir;
  for (Size s : kCelSizes) {
    const Bytes pixels = byte_pattern(std::size_t{s.width} * s.height, s.height);
    write_bytes(dir / "in.cel", cel_bytes(s.width, s.height, all_levels_palette(), pixels));
    ASSERT_EQ(celconv({"cel-to-png", dir / "in.cel", dir / "out.png"}).status, 0);
    const PillowSees seen = pillow_reads(dir / "out.png");
    EXPECT_EQ(seen.mode, "P");
    EXPECT_EQ(seen.width, s.width);
    EXPECT_EQ(seen.height, s.height);
    EXPECT_EQ(seen.palette, scaled(all_levels_palette()));
    EXPECT_EQ(seen.pixels, pixels);
  }
}

// --------------------------------------------------------------------- PCX

TEST(CelconvPcx, PngAndCelHoldWhatPillowReadsFromThePcx) {
  REQUIRE_PILLOW();
  TempDir dir;
  // Runs within and across rows, single pixels of colours above 0xBF, and
  // a palette of 8-bit levels that are not all scaled 6-bit ones.
  pillow(R"(
import random
random.seed(7)
im = Image.new('P', (320, 200))
im.putpalette([(k * 37 + c * 101) % 256 for k in range(256) for c in range(3)])
im.putdata([(x // 9 + y) % 256 if random.random() < 0.8 else random.randrange(256)
            for y in range(200) for x in range(320)])
im.save(sys.argv[1])
)",
         {dir / "in.pcx"});
  // What Pillow decodes from the PCX is the reference, so the random pixels need not be worked out
  // again here. The two size checks come first because a PCX read as empty could otherwise match
  // an equally empty PNG.
  const PillowSees pcx = pillow_reads(dir / "in.pcx");
  ASSERT_EQ(pcx.pixels.size(), 64000u);
  ASSERT_EQ(pcx.palette.size(), 768u);

  RunResult to_png = celconv({"pcx-to-png", dir / "in.pcx", dir / "out.png"});
  ASSERT_EQ(to_png.status, 0) << to_png;
  const PillowSees png = pillow_reads(dir / "out.png");
  EXPECT_EQ(png.mode, "P");
  EXPECT_EQ(png.width, 320u);
  EXPECT_EQ(png.height, 200u);
  EXPECT_EQ(png.pixels, pcx.pixels);
  // The PNG keeps the 8-bit levels untouched. Entry 1 has a red of 37, which is no scaled level (9
  // gives 36, 10 gives 40), so a detour through 6 bits would show here.
  EXPECT_EQ(png.palette, pcx.palette);
  EXPECT_EQ(png.rgb, pcx.rgb);

  // The CEL has the palette as the library reads it: each level divided by 4.
  RunResult to_cel = celconv({"pcx-to-cel", dir / "in.pcx", dir / "out.cel"});
  ASSERT_EQ(to_cel.status, 0) << to_cel;
  Bytes levels;
  // This division rounds down, which is not always the nearest level: a channel of 3 gives 0,
  // although level 1 (value 4) lies closer. That is why the CEL is compared byte for byte and not
  // through nearest_level().
  for (std::uint8_t v : pcx.palette) levels.push_back(static_cast<std::uint8_t>(v / 4));
  EXPECT_EQ(read_bytes(dir / "out.cel"), cel_bytes(320, 200, levels, pcx.pixels));
}

// Without its marker the last 768 bytes are still taken as the palette (as
// the library takes them), but info and both conversions say so.
TEST(CelconvPcx, APaletteWithoutItsMarkerIsReported) {
  TempDir dir;
  // All 64000 pixels are present and the palette is good, so the overwritten marker is the one
  // thing wrong with the file.
  Bytes unmarked = pcx_file(320, 200, 64000, scaled(all_levels_palette()));
  unmarked[unmarked.size() - 769] = 0xC1;  // a run byte where the marker was
  write_bytes(dir / "in.pcx", unmarked);

  RunResult info = celconv({"info", dir / "in.pcx"});
  EXPECT_EQ(info.status, 0) << info;
  EXPECT_NE(info.out.find("palette marker: missing\n"), std::string::npos) << info;
  EXPECT_NE(info.out.find("palette source: the last 768 bytes, with no marker 0x0C before them"),
            std::string::npos)
      << info;

  for (const char* command : {"pcx-to-png", "pcx-to-cel"}) {
    SCOPED_TRACE(command);
    RunResult r = celconv({command, dir / "in.pcx", dir / "out"});
    // The missing marker is a warning and not a refusal: the status stays 0 and the output is
    // written, with the message on standard error.
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_NE(r.err.find("in.pcx: warning: no palette marker (0x0C) 769 bytes from the end"),
              std::string::npos)
        << r;
    EXPECT_TRUE(fs::exists(dir / "out"));
  }

  // A marked palette is converted silently, its origin shown by info.
  write_bytes(dir / "marked.pcx", pcx_file(320, 200, 64000, scaled(all_levels_palette())));
  RunResult marked = celconv({"pcx-to-cel", dir / "marked.pcx", dir / "marked.cel"});
  EXPECT_EQ(marked.status, 0) << marked;
  EXPECT_EQ(marked.err, "");
  RunResult marked_info = celconv({"info", dir / "marked.pcx"});
  EXPECT_NE(marked_info.out.find("palette source: the last 768 bytes, after the marker 0x0C\n"),
            std::string::npos)
      << marked_info;
}

// A PCX whose palette levels are not scaled 6-bit ones reads as one picture
// whichever command reads it, and its picture exported and brought back in
// its own palette (or that palette in another form) keeps every index.
TEST(CelconvPcx, APcxGivesOnePictureWhicheverWayItIsRead) {
  TempDir dir;
  // Pixel k has colour k, so all 256 indices occur once and any that moved would show. The data
  // takes 320 bytes: 192 single bytes for the colours below 0xC0 and 64 pairs for the rest.
  Bytes pcx = pcx_header(16, 16);
  for (unsigned k = 0; k < 256; ++k) {
    if (k >= 0xC0) pcx.push_back(0xC1);  // a run of one: the byte alone would be a count
    pcx.push_back(static_cast<std::uint8_t>(k));
  }
  pcx.push_back(0x0C);
  // 37 is odd, so k * 37 modulo 256 gives each of the 256 entries a different red. No colour
  // occurs twice, and looking a colour up in this palette can lead to one index only. With
  // repeated colours the indices could not be recovered from the pictures below.
  Bytes palette8;
  for (unsigned k = 0; k < 256; ++k) {
    for (unsigned c = 0; c < 3; ++c) {
      palette8.push_back(static_cast<std::uint8_t>((k * 37 + c * 101) % 256));
    }
  }
  pcx.insert(pcx.end(), palette8.begin(), palette8.end());
  write_bytes(dir / "in.pcx", pcx);

  ASSERT_RUNS(celconv({"pcx-to-cel", dir / "in.pcx", dir / "pcx.cel"}));
  const Bytes expected = read_bytes(dir / "pcx.cel");
  Bytes levels;
  for (std::uint8_t v : palette8) levels.push_back(static_cast<std::uint8_t>(v / 4));
  Bytes indices(256);
  for (unsigned k = 0; k < 256; ++k) indices[k] = static_cast<std::uint8_t>(k);
  // The first result is pinned to bytes built here before it serves as the reference for the other
  // routes. Otherwise they might all agree on the same wrong picture.
  ASSERT_EQ(expected, cel_bytes(16, 16, levels, indices));

  // png-to-cel is given the PCX itself and has to arrive at the same levels, rounded down, as
  // pcx-to-cel.
  ASSERT_RUNS(celconv({"png-to-cel", dir / "in.pcx", dir / "direct.cel"}));
  EXPECT_EQ(read_bytes(dir / "direct.cel"), expected);

  ASSERT_RUNS(celconv({"pcx-to-pal", dir / "in.pcx", dir / "in.gpl"}));
  for (const char* picture : {"out.png", "out.gif", "out.bmp"}) {
    SCOPED_TRACE(picture);
    ASSERT_RUNS(celconv({"pcx-to-png", dir / "in.pcx", dir / picture}));
    ASSERT_RUNS(
        celconv({"png-to-cel", dir / picture, dir / "back.cel", "--palette", dir / "in.pcx"}));
    // With the PCX as the palette even the levels have to match, so its entries must be divided by
    // 4 here too and not rounded to the nearest level.
    EXPECT_EQ(read_bytes(dir / "back.cel"), expected);
    // In a GIMP palette of the same colours the indices are the same; its
    // levels are the nearest ones, as for any palette of 8-bit colours.
    ASSERT_RUNS(
        celconv({"png-to-cel", dir / picture, dir / "gpl.cel", "--palette", dir / "in.gpl"}));
    const Bytes in_gpl = read_bytes(dir / "gpl.cel");
    // std::equal below is given no end for its second range, so the sizes must agree first. The
    // comparison starts at byte 800, after the 32-byte header and the 768-byte palette, because
    // the levels may differ: 3 is stored as 0 in one file and as 1 in the other.
    ASSERT_EQ(in_gpl.size(), expected.size());
    EXPECT_TRUE(std::equal(in_gpl.begin() + 800, in_gpl.end(), expected.begin() + 800));
  }
}

// --------------------------------------------------------------------- PNG

// Checks that `cel` holds the picture whose colours Pillow saw as `rgb`:
// each pixel's entry the nearest 6-bit levels of its colour, and different
// colours in different entries.
void expect_same_picture(const Bytes& cel, unsigned width, unsigned height, const Bytes& rgb) {
  // Comes first because the loop indexes cel by pixel with no further check. The caller must
  // supply three bytes of rgb for every pixel. A failed ASSERT leaves only this function, so the
  // calling test runs on.
  ASSERT_EQ(cel.size(), 800 + std::size_t{width} * height);
  EXPECT_EQ(cel[2] | cel[3] << 8, static_cast<int>(width));
  EXPECT_EQ(cel[4] | cel[5] << 8, static_cast<int>(height));
  std::map<std::uint32_t, std::uint8_t> index_of;
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    const std::uint8_t index = cel[800 + i];
    // The palette starts at byte 32 with three bytes to an entry, so index 255 ends at byte 799,
    // just before the pixels.
    const std::uint8_t* entry = &cel[32 + 3 * index];
    for (int c = 0; c < 3; ++c) {
      ASSERT_TRUE(nearest_level(entry[c], rgb[3 * i + c]))
          << "pixel " << i << " channel " << c << ": level " << int{entry[c]} << " for "
          << int{rgb[3 * i + c]};
    }
    // Packs the three channels into one key: 9, 200, 31 becomes 0x09C81F.
    const std::uint32_t colour = rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    // emplace() does not replace an existing key, so the index of a colour's first pixel stands
    // and later pixels of that colour are held to it.
    auto [it, added] = index_of.emplace(colour, index);
    EXPECT_EQ(it->second, index) << "one colour, two entries, at pixel " << i;
  }
  // If two colours had been given one entry, the set would come out smaller than the map: indices
  // 1, 2 and 2 for three colours leave a set of two.
  std::set<std::uint8_t> indices;
  for (const auto& [colour, index] : index_of) indices.insert(index);
  EXPECT_EQ(indices.size(), index_of.size()) << "two colours share an entry";
}

TEST(CelconvPng, PicturesWithoutAPaletteGetOneOfTheirColours) {
  REQUIRE_PILLOW();
  TempDir dir;
  // Each mode Pillow writes without a palette: the most colours a CEL
  // holds, and alpha that varies on its own (a pixel of alpha 0 is
  // transparent, index 0, and any other alpha counts as opaque).
  const std::map<std::string, std::string> makers = {
      {"RGB",
       "Image.frombytes('RGB', (32, 8), bytes(v for i in range(256) "
       "for v in (i, 255 - i, i * 3 % 256)))"},
      {"RGBA",
       "Image.frombytes('RGBA', (7, 3), bytes([9, 200, 31, 255, 9, 200, 31, 0, "
       "255, 0, 128, 100] * 7)[:84])"},
      {"L", "Image.frombytes('L', (11, 3), bytes(i * 7 for i in range(33)))"},
      {"LA", "Image.frombytes('LA', (5, 2), bytes([3, 255, 250, 0] * 5))"},
  };
  for (const auto& [mode, maker] : makers) {
    pillow("im = " + maker + "\nim.save(sys.argv[1])", {dir / "in.png"});
    RunResult r = celconv({"png-to-cel", dir / "in.png", dir / "out.cel"});
    ASSERT_EQ(r.status, 0) << mode << ": " << r;
    const PillowSees seen = pillow_reads(dir / "in.png");
    // Confirms that Pillow stored the mode asked for. A file written in another mode would leave
    // the intended one untested.
    ASSERT_EQ(seen.mode, mode);
    SCOPED_TRACE(mode);
    Bytes cel = read_bytes(dir / "out.cel");
    Bytes rgb = seen.rgb;
    const bool clear = mode == "RGBA" || mode == "LA";
    if (clear) {
      // The transparent pixels are index 0, which no opaque pixel takes;
      // the rest are compared as they were before.
      const std::size_t channels = mode == "RGBA" ? 4 : 2;
      // The kept CEL starts with the old header and palette, and only opaque pixels are added to
      // it. In the RGBA picture one pixel of three has alpha 0, so 14 of the 21 remain; in the LA
      // picture 5 of the 10 remain.
      Bytes kept_cel(cel.begin(), cel.begin() + 800), kept_rgb;
      for (std::size_t i = 0; i < std::size_t{seen.width} * seen.height; ++i) {
        // Alpha is the last channel of a pixel: for pixel 1 of the RGBA picture it is byte 4 * 1 +
        // 3 = 7. The equality on the next line works both ways, so an opaque pixel with index 0
        // fails just as a transparent one with another index does.
        const bool transparent = seen.pixels[channels * i + channels - 1] == 0;
        EXPECT_EQ(cel[800 + i] == 0, transparent) << "pixel " << i;
        if (transparent) continue;
        kept_cel.push_back(cel[800 + i]);
        kept_rgb.insert(kept_rgb.end(), &rgb[3 * i], &rgb[3 * i] + 3);
      }
      const std::size_t kept = kept_rgb.size() / 3;
      // Without a single opaque pixel the comparison below would have nothing to check and would
      // pass.
      ASSERT_GT(kept, 0u);
      // The header still gives the old sides, which no longer match the number of pixels. It is
      // rewritten as one row, 14 x 1 for the RGBA picture, because expect_same_picture() checks
      // both the sides and the file size.
      cel = kept_cel;
      rgb = kept_rgb;
      // The kept pixels as one row.
      cel[2] = static_cast<std::uint8_t>(kept), cel[3] = static_cast<std::uint8_t>(kept >> 8);
      cel[4] = 1, cel[5] = 0;
      expect_same_picture(cel, static_cast<unsigned>(kept), 1, rgb);
      continue;
    }
    expect_same_picture(cel, seen.width, seen.height, rgb);
  }
}

TEST(CelconvPng, AFourBitIndexedPngKeepsItsIndices) {
  REQUIRE_PILLOW();
  TempDir dir;
  pillow(R"(
im = Image.new('P', (9, 4))
im.putpalette([(k * 16 + c * 5) for k in range(16) for c in range(3)])
im.putdata([(x * 3 + y) % 16 for y in range(4) for x in range(9)])
im.save(sys.argv[1], bits=4)
)",
         {dir / "in.png"});
  // Nine pixels of 4 bits fill four and a half bytes, so each row of the PNG ends in half a byte
  // of padding. A reader that took the padding for a pixel would shift the later rows.
  const PillowSees seen = pillow_reads(dir / "in.png");
  ASSERT_EQ(celconv({"png-to-cel", dir / "in.png", dir / "out.cel"}).status, 0);
  const Bytes cel = read_bytes(dir / "out.cel");
  ASSERT_EQ(cel.size(), 800u + 36);
  EXPECT_EQ(Bytes(cel.begin() + 800, cel.end()), seen.pixels);
  // The 16 entries fill the first 48 palette bytes of the CEL. The other 240 entries must be zero,
  // which the last check covers.
  for (std::size_t i = 0; i < 48; ++i) {
    EXPECT_TRUE(nearest_level(cel[32 + i], seen.palette[i])) << "palette byte " << i;
  }
  EXPECT_EQ(Bytes(cel.begin() + 32 + 48, cel.begin() + 800), Bytes(768 - 48, 0));
}

// Writes a 16-bit interlaced RGB PNG whose samples are 8-bit values times 257.
void write_interlaced_png16(const std::string& path, unsigned width, unsigned height,
                            const Bytes& rgb8) {
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The rows get their full size at once, six bytes to a pixel, and are never resized afterwards.
  // libpng is handed pointers into them, and a reallocation would leave those dangling.
  std::vector<Bytes> rows(height, Bytes(width * 6));
  std::vector<png_bytep> row_pointers;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned i = 0; i < width * 3; ++i) {
      rows[y][2 * i] = rows[y][2 * i + 1] = rgb8[y * width * 3 + i];  // big-endian v * 257
    }
    row_pointers.push_back(rows[y].data());
  }
  // libpng reports an error by jumping back to this point, which then returns nonzero. The vectors
  // are built before it, so that the jump passes over no C++ object whose destructor would be
  // skipped.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, fp);
    png_set_IHDR(png, info, width, height, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, row_pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  } else {
    ADD_FAILURE() << "libpng could not write " << path;
  }
  // Reached after success and after a jump alike, so the structures and the file are released on
  // both paths.
  png_destroy_write_struct(&png, &info);
  std::fclose(fp);
}

TEST(CelconvPng, AnInterlacedSixteenBitPngIsReadWhole) {
  TempDir dir;
  const unsigned width = 13, height = 11;  // every pass of the interlace has pixels
  // The reds are i * 11 modulo 250, which are all different for the 143 pixels, so the picture has
  // 143 colours and fits in a palette of 256. A pixel put in the wrong place by the interlace has
  // a colour of its own and is noticed.
  Bytes rgb;
  for (unsigned i = 0; i < width * height; ++i) {
    for (unsigned c = 0; c < 3; ++c)
      rgb.push_back(static_cast<std::uint8_t>((i * 11 + c * 70) % 250));
  }
  write_interlaced_png16(dir / "in.png", width, height, rgb);
  RunResult r = celconv({"png-to-cel", dir / "in.png", dir / "out.cel"});
  ASSERT_EQ(r.status, 0) << r;
  expect_same_picture(read_bytes(dir / "out.cel"), width, height, rgb);
}

// --------------------------------------------------------------------- PAL

TEST(CelconvPal, SwatchAndBackGiveTheSameBytes) {
  TempDir dir;
  // The palette repeats after 64 entries, so the bytes come back right only if each swatch cell
  // fills its own entry. Gathering the distinct colours would give just 64.
  write_bytes(dir / "in.pal", all_levels_palette());
  ASSERT_EQ(celconv({"pal-to-png", dir / "in.pal", dir / "swatch.png"}).status, 0);
  RunResult back = celconv({"png-to-pal", dir / "swatch.png", dir / "out.pal"});
  ASSERT_EQ(back.status, 0) << back;
  EXPECT_EQ(read_bytes(dir / "out.pal"), all_levels_palette());

  if (!testsupport::have_pillow()) return;  // what the swatch looks like needs Pillow
  const PillowSees seen = pillow_reads(dir / "swatch.png");
  EXPECT_EQ(seen.mode, "P");
  ASSERT_EQ(seen.width, 256u);
  ASSERT_EQ(seen.height, 256u);
  EXPECT_EQ(seen.palette, scaled(all_levels_palette()));
  // Steps of 5 and 3 are shorter than a cell's 16 pixels, so all 256 cells are sampled without
  // reading every pixel. At x = 39, y = 20 the index must be 1 * 16 + 2 = 18.
  for (unsigned y = 0; y < 256; y += 5) {
    for (unsigned x = 0; x < 256; x += 3) {
      ASSERT_EQ(seen.pixels[y * 256 + x], (y / 16) * 16 + x / 16) << x << ", " << y;
    }
  }
}

TEST(CelconvPal, ASwatchPaintedWithoutAPaletteIsRead) {
  REQUIRE_PILLOW();
  TempDir dir;
  // 16 x 16 cells of 3 x 3 pixels, cell k coloured by its own formula.
  pillow(R"(
im = Image.new('RGB', (48, 48))
im.putdata([((k * 7) % 256, (k * 3 + 1) % 256, 255 - k)
            for y in range(48) for x in range(48) for k in [(y // 3) * 16 + x // 3]])
im.save(sys.argv[1])
)",
         {dir / "in.png"});
  RunResult r = celconv({"png-to-pal", dir / "in.png", dir / "out.pal"});
  ASSERT_EQ(r.status, 0) << r;
  const Bytes pal = read_bytes(dir / "out.pal");
  ASSERT_EQ(pal.size(), 768u);
  // The casts wrap just as the % 256 in the script does: entry 40 has a red of 280, which becomes
  // 24. The cells are 3 pixels wide here and not the 16 that pal-to-png draws, so the cell size
  // has to follow from the picture.
  for (unsigned k = 0; k < 256; ++k) {
    EXPECT_TRUE(nearest_level(pal[3 * k], static_cast<std::uint8_t>(k * 7)) &&
                nearest_level(pal[3 * k + 1], static_cast<std::uint8_t>(k * 3 + 1)) &&
                nearest_level(pal[3 * k + 2], static_cast<std::uint8_t>(255 - k)))
        << "entry " << k;
  }
}

// --------------------------------------------------------------------- RSD

// Odd sizes, a sprite of the largest width, and for CELs an empty one.
std::vector<Sprite> sprite_set(bool with_empty) {
  std::vector<Sprite> set = {{3, 2, byte_pattern(6, 1)},
                             {1, 1, byte_pattern(1, 2)},
                             {255, 2, byte_pattern(510, 3)},
                             {5, 7, byte_pattern(35, 4)}};
  // The empty sprite goes in second place, so that it has neighbours on both sides and a skipped
  // sprite would shift the later numbers. It also moves the 255-wide sprite from 2 to 3: the PNG
  // test, which leaves the empty one out, finds it in 002.png.
  if (with_empty) set.insert(set.begin() + 1, Sprite{0, 4, {}});
  return set;
}

TEST(CelconvRsd, FolderOfCelsAndBackGiveTheSameBytes) {
  TempDir dir;
  const std::vector<Sprite> sprites = sprite_set(true);
  write_bytes(dir / "in.rsd", rsd_bytes(sprites));
  write_bytes(dir / "p.pal", all_levels_palette());
  // An RSD file holds indices without a palette, so the CELs take theirs from p.pal. On the way
  // back the palette is dropped and the indices alone rebuild the same RSD.
  RunResult out = celconv({"rsd-to-cels", dir / "in.rsd", dir / "set", "--palette", dir / "p.pal"});
  ASSERT_EQ(out.status, 0) << out;
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "set")) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"000.cel", "001.cel", "002.cel", "003.cel", "004.cel"}));
  // The name is put together from "00" and a single digit, which is enough for fewer than ten
  // sprites.
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    EXPECT_EQ(
        read_bytes(dir / ("set/00" + std::to_string(i) + ".cel")),
        cel_bytes(sprites[i].width, sprites[i].height, all_levels_palette(), sprites[i].pixels))
        << "sprite " << i;
  }
  RunResult back = celconv({"dir-to-rsd", dir / "set", dir / "out.rsd"});
  ASSERT_EQ(back.status, 0) << back;
  EXPECT_EQ(read_bytes(dir / "out.rsd"), rsd_bytes(sprites));
}

TEST(CelconvRsd, FolderOfPngsAndBackGiveTheSameBytes) {
  TempDir dir;
  // The set has no empty sprite because rsd-to-pngs refuses one: a PNG needs at least 1 x 1
  // pixels.
  const std::vector<Sprite> sprites = sprite_set(false);
  write_bytes(dir / "in.rsd", rsd_bytes(sprites));
  RunResult out = celconv({"rsd-to-pngs", dir / "in.rsd", dir / "set"});
  ASSERT_EQ(out.status, 0) << out;
  RunResult back = celconv({"dir-to-rsd", dir / "set", dir / "out.rsd"});
  ASSERT_EQ(back.status, 0) << back;
  EXPECT_EQ(read_bytes(dir / "out.rsd"), rsd_bytes(sprites));

  if (!testsupport::have_pillow()) return;
  // Without --palette the sprites get the standard palette of mode 13h.
  const PillowSees seen = pillow_reads(dir / "set/002.png");
  EXPECT_EQ(seen.width, 255u);
  EXPECT_EQ(seen.height, 2u);
  EXPECT_EQ(seen.pixels, sprites[2].pixels);
  EXPECT_EQ(seen.palette, scaled(default_palette()));
}

// A sprite with no pixels (0 x 4 here) keeps its place on a sheet as an
// empty cell, as rsd-to-cels keeps it as an empty CEL; cut again, every cell
// comes back the sheet's cell size, the sprite's pixels at its top left.
TEST(CelconvRsd, AnEmptySpriteTakesAnEmptyCellOfTheSheet) {
  TempDir dir;
  const std::vector<Sprite> sprites = sprite_set(true);
  write_bytes(dir / "in.rsd", rsd_bytes(sprites));
  RunResult sheet = celconv({"rsd-to-sheet", dir / "in.rsd", dir / "sheet.png"});
  ASSERT_EQ(sheet.status, 0) << sheet;
  // The cell size combines two sprites, the width of the 255 x 2 one and the height of the 5 x 7
  // one. The count limits the cut to the five sprites, the empty one included.
  RunResult back = celconv({"sheet-to-rsd", dir / "sheet.png", dir / "back.rsd", "--grid", "255x7",
                            "--count", std::to_string(sprites.size())});
  ASSERT_EQ(back.status, 0) << back;
  std::vector<Sprite> cells;
  for (const Sprite& s : sprites) {
    // Each expected cell starts as zeros, and the sprite is copied over it row by row: row y moves
    // from offset y * width to y * 255. For the 0 x 4 sprite the copies have no length, so its
    // cell stays all zero.
    Sprite cell{255, 7, Bytes(255 * 7, 0)};
    for (unsigned y = 0; y < s.height; ++y) {
      std::copy_n(s.pixels.begin() + y * s.width, s.width, cell.pixels.begin() + y * 255);
    }
    cells.push_back(cell);
  }
  EXPECT_EQ(read_bytes(dir / "back.rsd"), rsd_bytes(cells));
}

// A count of zero is valid in both directions: the folder is still made, and an empty folder gives
// back the 14-byte header alone.
TEST(CelconvRsd, AnEmptySetIsAnEmptyFolder) {
  TempDir dir;
  write_bytes(dir / "in.rsd", rsd_bytes({}));
  ASSERT_EQ(celconv({"rsd-to-cels", dir / "in.rsd", dir / "set"}).status, 0);
  EXPECT_TRUE(fs::is_empty(dir / "set"));
  ASSERT_EQ(celconv({"dir-to-rsd", dir / "set", dir / "out.rsd"}).status, 0);
  EXPECT_EQ(read_bytes(dir / "out.rsd"), rsd_bytes({}));
}

TEST(CelconvRsd, PngsWithoutAPaletteAreLookedUpInThePalette) {
  REQUIRE_PILLOW();
  TempDir dir;
  fs::create_directory(dir / "set");
  write_bytes(dir / "p.pal", all_levels_palette());
  // Entries 5, 70 and 200 of the palette, at 8 bits, in an RGB picture.
  // Entries 70 and 200 repeat 6 and 8, which are the ones found.
  Bytes rgb;
  const Bytes palette = all_levels_palette();
  for (unsigned k : {5u, 70u, 200u, 70u}) {
    for (unsigned c = 0; c < 3; ++c) rgb.push_back(scaled(palette[3 * k + c]));
  }
  std::string hex;
  // Writes the high half of a byte first, as bytes.fromhex() reads it: 200 becomes "c8". The
  // pixels can then be passed to the script as a plain argument.
  for (std::uint8_t v : rgb) hex += "0123456789abcdef"[v >> 4], hex += "0123456789abcdef"[v & 15];
  pillow("Image.frombytes('RGB', (2, 2), bytes.fromhex(sys.argv[2])).save(sys.argv[1])",
         {dir / "set/000.png", hex});
  // The palette option is joined to its value with an equals sign here and given as a separate
  // argument in the refused run below, so both spellings are covered.
  RunResult r =
      celconv({"dir-to-rsd", dir / "set", dir / "out.rsd", "--palette=" + (dir / "p.pal")});
  ASSERT_EQ(r.status, 0) << r;
  EXPECT_EQ(read_bytes(dir / "out.rsd"), rsd_bytes({{2, 2, {5, 6, 8, 6}}}));

  // A colour the palette lacks is refused, naming it.
  pillow("Image.new('RGB', (1, 1), (1, 2, 3)).save(sys.argv[1])", {dir / "set/000.png"});
  // The output has a new name because out.rsd exists from the run above. Only with a fresh name
  // can a missing file show that nothing was written.
  RunResult refused =
      celconv({"dir-to-rsd", dir / "set", dir / "new.rsd", "--palette", dir / "p.pal"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("#010203"), std::string::npos) << refused;
  EXPECT_FALSE(fs::exists(dir / "new.rsd"));
}

// ----------------------------------------------------------------- refusals

struct Refusal {
  const char* what;
  std::map<std::string, Bytes> files;  // made before the run; a name ending in / is a folder
  std::vector<std::string> args;       // relative to the test's folder
  const char* message;                 // part of what standard error must say
};

// Runs each case in a fresh folder, so no case sees another's files. The snapshot is taken after
// the inputs are made and compared after the run, which catches a half-written output, a leftover
// temporary and a changed input alike.
void expect_refusals(const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) {
      // A trailing slash makes a folder, and the bytes given for it are ignored. For a file the
      // parent folders are made first, so "set/000.cel" needs no entry of its own for "set".
      if (name.back() == '/') {
        fs::create_directories(dir / name);
      } else {
        fs::create_directories(fs::path(dir / name).parent_path());
        write_bytes(dir / name, bytes);
      }
    }
    const auto before = snapshot(dir.path());
    RunResult r = celconv(c.args, in_folder(dir.path()));
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_EQ(r.out, "");
    // Searching backwards from position 0 can match only at the very start, so this demands that
    // the message begin with the program's name.
    EXPECT_EQ(r.err.rfind("celconv: ", 0), 0u) << r;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r;
    EXPECT_EQ(testsupport::differences(before, snapshot(dir.path())), "");
  }
}

// Works on its own copy, so one good file can serve many cases, each with a single byte changed.
// The position must lie inside the file.
Bytes with(Bytes b, std::size_t at, std::uint8_t v) {
  b[at] = v;
  return b;
}

Bytes cut(const Bytes& b, std::size_t drop) {
  return Bytes(b.begin(), b.end() - static_cast<std::ptrdiff_t>(drop));
}

// The PNG with its header claiming another size, the header's CRC made anew.
Bytes claiming_size(Bytes png, std::uint32_t width, std::uint32_t height) {
  // The first chunk's data follows the 8-byte signature, a 4-byte length and a 4-byte type, which
  // puts the width at byte 16 and the height at 20. Both are stored high byte first: 65535 is 00
  // 00 FF FF.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  // The checksum has to fit the new sides, or the file could be refused for a bad checksum before
  // its size is looked at. It covers the 17 bytes from 12 to 28 and is stored right after them.
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 12; i < 29; ++i) {  // the chunk's type and data
    crc ^= png[i];
    // Handles one bit at a time: 0 - (crc & 1) is all ones when the low bit is set and zero
    // otherwise, so the polynomial is mixed in only for a set bit.
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

TEST(CelconvRefusals, BadInputsLeaveNoFileBehind) {
  const Bytes palette = all_levels_palette();
  const Bytes cel = cel_bytes(4, 3, palette, byte_pattern(12, 5));
  const Bytes pcx = pcx_file(320, 200, 64000, scaled(palette));
  // A good PNG to damage, made by the tool itself.
  Bytes png;
  {
    TempDir dir;
    write_bytes(dir / "a.cel", cel);
    EXPECT_EQ(celconv({"cel-to-png", dir / "a.cel", dir / "a.png"}).status, 0);
    png = read_bytes(dir / "a.png");
  }
  // The damage below reaches back 30 bytes from the end and writes up to byte 32 from the start,
  // so a failed or tiny conversion has to stop the test here.
  ASSERT_GT(png.size(), 100u);

  // The numbers in the messages follow from the fixtures. The CEL is 800 + 12 = 812 bytes, and 811
  // with one cut off. Palette byte 100 belongs to entry 33, since 33 * 3 = 99. Cutting 769 bytes
  // from the short PCX removes its marker and palette, which leaves 60000 pixels of the 64000
  // needed.
  expect_refusals({
      {"missing input", {}, {"cel-to-png", "none.cel", "out.png"}, "none.cel: cannot be opened"},
      {"not a CEL",
       {{"in.cel", with(cel, 0, 0x91)}},
       {"cel-to-png", "in.cel", "out.png"},
       "not a CEL file"},
      {"CEL cut off in its pixels",
       {{"in.cel", cut(cel, 1)}},
       {"cel-to-png", "in.cel", "o.png"},
       "needs 812 bytes, the file has 811"},
      {"CEL level above 63",
       {{"in.cel", with(cel, 32 + 100, 64)}},
       {"cel-to-png", "in.cel", "o.png"},
       "entry 33 has a level of 64; palette levels are 6-bit"},
      {"compressed CEL",
       {{"in.cel", with(cel, 11, 1)}},
       {"cel-to-png", "in.cel", "o.png"},
       "only 8-bit uncompressed"},
      {"empty CEL to PNG",
       {{"in.cel", cel_bytes(0, 0, palette, {})}},
       {"cel-to-png", "in.cel", "o.png"},
       "each side must be at least 1"},
      {"not a PNG",
       {{"in.png", Bytes(20, 'x')}},
       {"png-to-cel", "in.png", "o.cel"},
       "not a PNG file"},
      {"PNG cut off", {{"in.png", cut(png, 20)}}, {"png-to-cel", "in.png", "o.cel"}, "damaged PNG"},
      // Refused from its length, before 4 GiB are taken for its pixels.
      {"PNG header claiming far more than the file holds",
       {{"in.png", claiming_size(png, 65535, 65535)}},
       {"png-to-cel", "in.png", "o.cel"},
       "damaged PNG: a 65535 x 65535 picture needs more data than the file holds"},
      {"PNG with a bad checksum",
       {{"in.png", with(png, png.size() - 30, png[png.size() - 30] ^ 1)}},
       {"png-to-cel", "in.png", "o.cel"},
       "damaged PNG"},
      // Pictures of any size are read now; two planes of 8 bits no program writes.
      {"PCX of a depth no picture has",
       {{"in.pcx", with(pcx_file(100, 50, 5000, scaled(palette)), 65, 2)}},
       {"pcx-to-png", "in.pcx", "o.png"},
       "a PCX picture of 8 bit(s) in 2 plane(s)"},
      {"PCX data ends early",
       {{"in.pcx", cut(pcx_file(320, 200, 60000, scaled(palette)), 769)}},
       {"pcx-to-cel", "in.pcx", "o.cel"},
       "ends before the picture's 64000 pixels"},
      {"PAL too short",
       {{"in.pal", cut(palette, 1)}},
       {"pal-to-png", "in.pal", "o.png"},
       "exactly 768 bytes; this one has 767"},
      {"RSD cut off",
       {{"in.rsd", cut(rsd_bytes({{2, 2, byte_pattern(4, 1)}, {3, 1, byte_pattern(3, 2)}}), 1)}},
       {"rsd-to-cels", "in.rsd", "set"},
       "cut off in sprite 1 of 2"},
      {"empty sprite to PNG",
       {{"in.rsd", rsd_bytes({{1, 1, {7}}, {0, 3, {}}})}},
       {"rsd-to-pngs", "in.rsd", "set"},
       "sprite 1 is 0 x 3 pixels; a PNG needs at least 1 x 1"},
      {"stale sprite in the folder",
       {{"in.rsd", rsd_bytes({{1, 1, {7}}})}, {"set/005.cel", cel}},
       {"rsd-to-cels", "in.rsd", "set"},
       "already holds 005.cel"},
      {"sprite too wide",
       {{"set/000.cel", cel_bytes(256, 1, palette, byte_pattern(256, 1))}},
       {"dir-to-rsd", "set", "o.rsd"},
       "a 256 x 1 picture; an RSD sprite is at most 255 x 255"},
      {"gap in the sprites",
       {{"set/000.cel", cel}, {"set/002.cel", cel}},
       {"dir-to-rsd", "set", "o.rsd"},
       "no picture for sprite 1"},
      {"one sprite twice",
       {{"set/000.cel", cel}, {"set/1.cel", cel}, {"set/001.PNG", png}},
       {"dir-to-rsd", "set", "o.rsd"},
       "for sprite 1"},
      {"output is a folder",
       {{"in.cel", cel}, {"o.png/", {}}},
       {"cel-to-png", "in.cel", "o.png"},
       "o.png: is a folder"},
      {"output in a missing folder",
       {{"in.cel", cel}},
       {"cel-to-png", "in.cel", "no/o.png"},
       "no/o.png: cannot be written: No such file or directory"},
      {"info of something else",
       {{"x.bin", Bytes(100, 1)}},
       {"info", "x.bin"},
       "not a CEL, PCX, RSD or PAL file"},
  });
}

TEST(CelconvRefusals, PngsBeyondTheLimitsLeaveNoFileBehind) {
  REQUIRE_PILLOW();
  TempDir source;
  pillow(R"(
s = lambda v: v << 2 | v >> 4  # a 6-bit level as the kit writes it: colours count by level
Image.frombytes('RGB', (257, 1), bytes(v for i in range(257) for v in (s(i % 64), s(i // 64), 0))).save(sys.argv[1])
Image.new('P', (65536, 1)).save(sys.argv[2])
Image.new('P', (16, 17)).save(sys.argv[3])
im = Image.new('P', (32, 32))
im.putpalette([0, 0, 0, 255, 0, 0])
im.putpixel((5, 1), 1)
im.save(sys.argv[4])
)",
         {source / "colours.png", source / "wide.png", source / "tall.png", source / "spot.png"});
  // Reads a picture into memory, because expect_refusals() makes a new folder for each case and
  // writes the bytes there under the name the case uses.
  auto file = [&](const char* name) { return read_bytes(source / name); };
  // Each picture goes just past a limit: 257 colours, a width of 65536 that no longer fits in 16
  // bits, and 17 rows where 16 make a square. In the 32 x 32 swatch a cell is 2 x 2 pixels, so the
  // odd pixel at (5, 1) lies in column 2 of row 0.
  expect_refusals({
      {"257 colours or more",
       {{"in.png", file("colours.png")}},
       {"png-to-cel", "in.png", "o.cel"},
       "more than 256 colours; a CEL palette holds at most 256"},
      {"too wide for a CEL",
       {{"in.png", file("wide.png")}},
       {"png-to-cel", "in.png", "o.cel"},
       "a 65536 x 1 picture; a CEL file holds at most 65535 x 65535 pixels"},
      {"swatch not square",
       {{"in.png", file("tall.png")}},
       {"png-to-pal", "in.png", "o.pal"},
       "a 16 x 17 picture; a palette swatch is a square of 16 x 16 cells"},
      {"swatch cell of two colours",
       {{"in.png", file("spot.png")}},
       {"png-to-pal", "in.png", "o.pal"},
       "swatch cell 2 (row 0, column 2) is not all one colour"},
  });
}

TEST(CelconvRefusals, AFolderThatMayNotBeWrittenGetsNoFile) {
  // The superuser is not held back by a folder's permission bits, so the tool has to run as
  // another user for the write to fail.
  if (!testsupport::unprivileged_user()) GTEST_SKIP() << "no unprivileged user to run as";
  TempDir dir;
  dir.open_to_all();
  fs::create_directory(dir / "locked");
  write_bytes(dir / "in.cel", cel_bytes(2, 1, all_levels_palette(), {1, 2}));
  // That user must be able to read the input and, through open_to_all(), reach the folder.
  // Otherwise "Permission denied" could come from the input rather than from the locked output
  // folder.
  fs::permissions(dir / "in.cel", fs::perms(0644));
  fs::permissions(dir / "locked", fs::perms(0555));
  const auto before = snapshot(dir.path());
  testsupport::RunOptions as_nobody;
  as_nobody.unprivileged = true;
  RunResult r = celconv({"cel-to-png", dir / "in.cel", dir / "locked/o.png"}, as_nobody);
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r;
  EXPECT_EQ(testsupport::differences(before, snapshot(dir.path())), "");
}

// ------------------------------------------------------------------- output

TEST(CelconvOutput, NewFilesFollowTheUmaskAndOldOnesKeepTheirMode) {
  TempDir dir;
  const Bytes cel = cel_bytes(3, 1, all_levels_palette(), {0, 1, 2});
  write_bytes(dir / "in.cel", cel);
  // The mask belongs to the whole test process and the tool inherits it. It is put back right
  // after the run and before the ASSERT, which could leave the test early with the changed mask in
  // force.
  const mode_t old_mask = umask(027);
  RunResult created = celconv({"cel-to-png", dir / "in.cel", dir / "new.png"});
  umask(old_mask);
  ASSERT_EQ(created.status, 0) << created;
  // 0640 is 0666 without the bits of 027: the group loses write and others lose everything.
  EXPECT_EQ(fs::status(dir / "new.png").permissions(), fs::perms(0640));

  write_bytes(dir / "old.cel", Bytes(5, 1));
  // 0604 is an unusual mode that 0666 under a common mask would not give, so finding it afterwards
  // shows that it was carried over from the old file.
  fs::permissions(dir / "old.cel", fs::perms(0604));
  RunResult replaced = celconv({"png-to-cel", dir / "new.png", dir / "old.cel"});
  ASSERT_EQ(replaced.status, 0) << replaced;
  EXPECT_EQ(read_bytes(dir / "old.cel"), cel);
  EXPECT_EQ(fs::status(dir / "old.cel").permissions(), fs::perms(0604));
  // Nothing else was left in the folder: no temporaries.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"in.cel", "new.png", "old.cel"}));
}

// --------------------------------------------------------------------- info

struct InfoCase {
  const char* what;
  Bytes file;
  std::vector<std::string> lines;  // each must appear as a whole line
};

// info of each case's file succeeds, silently, and prints each of its lines.
void expect_info_lines(const std::vector<InfoCase>& cases) {
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The name has no extension, so the format has to be recognised from the content alone.
    write_bytes(dir / "file", c.file);
    RunResult r = celconv({"info", dir / "file"});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.err, "");
    for (const std::string& line : c.lines) {
      // Line breaks are put around both texts so that only a whole line matches: "width: 3" is not
      // found in "width: 37". The one added in front of the output lets its first line match too.
      EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos) << line << "\n"
                                                                            << r.out;
    }
  }
}

TEST(CelconvInfo, PrintsEachFormatsFields) {
  // The fields get values that cannot be mistaken for defaults or for one another. The reserved
  // bytes start at 16, so byte 20 is the fifth one printed. The size field of 999 disagrees with
  // the 185 pixels and is still shown as it stands, without a complaint.
  Bytes cel = cel_bytes(37, 5, all_levels_palette(), byte_pattern(185, 1));
  put16(cel, 6, 12);   // x
  put16(cel, 8, 300);  // y
  put16(cel, 12, 999);
  cel[20] = 0xAB;
  const Bytes rsd = rsd_bytes({{3, 2, byte_pattern(6, 1)}, {1, 1, {9}}});
  const std::vector<InfoCase> cases = {
      {"CEL",
       cel,
       {"format: CEL", "magic: 0x9119", "width: 37", "height: 5", "x: 12", "y: 300", "depth: 8",
        "compression: 0", "size: 999", "reserved: 00 00 00 00 AB 00 00 00 00 00 00 00 00 00 00 00",
        "palette: 256 entries, 64 distinct colours, highest level 63",
        "length: 985 bytes, the picture needs 985"}},
      {"PCX",
       pcx_file(320, 200, 64000, scaled(all_levels_palette())),
       {"format: PCX", "manufacturer: 0x0A", "version: 5", "encoding: 1", "bits per pixel: 8",
        "window: 0 0 319 199", "resolution: 72 x 72 dpi", "planes: 1", "bytes per line: 320",
        "palette type: 1", "palette marker: 0x0C"}},
      {"RSD",
       rsd,
       {"format: RSD", "signature: SAVEtheB52s", "count: 2", "sprite 0: 3 x 2 at 16",
        "sprite 1: 1 x 1 at 24", "length: 25 bytes, the sprites need 25"}},
      {"PAL", default_palette(), {"format: PAL", "length: 768 bytes"}},
  };
  expect_info_lines(cases);
}

// A BMP of 32 bits with bit-field masks, top-down, with the 108-byte header.
Bytes bmp_with_masks() {
  const Bytes pixels = {1, 2, 3, 255, 4, 5, 6, 255};
  Bytes b(14 + 108 + pixels.size(), 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, 14 + 108 + 8);
  put32(10, 14 + 108);
  put32(14, 108);
  put32(18, 2);                               // width
  // A negative height marks rows stored from the top down: -1 is written as FF FF FF FF and has to
  // be shown as height 1.
  put32(22, static_cast<std::uint32_t>(-1));  // height, top-down
  put16(b, 26, 1);
  put16(b, 28, 32);
  put32(30, 3);  // bit fields
  // The masks start at byte 54, right after the 14-byte file header and the first 40 bytes of the
  // info header, in the order red, green, blue, alpha.
  put32(54, 0x00FF0000), put32(58, 0x0000FF00), put32(62, 0x000000FF), put32(66, 0xFF000000);
  std::copy(pixels.begin(), pixels.end(), b.begin() + 14 + 108);
  return b;
}

// A run-length BMP of 3 x 2 pixels with the 40-byte header: RLE8, or RLE4
// with a 16-entry colour table.
Bytes run_length_bmp(bool four_bits) {
  // Read as RLE4, the codes give three pixels 1, 2, 1, the end of the row, three literal pixels 2,
  // 1, 2 packed in two bytes, and the end of the picture.
  const Bytes codes = {3, 0x12, 0, 0, 0, 3, 0x21, 0x20, 0, 1};
  const std::uint32_t entries = four_bits ? 16 : 256, offset = 14 + 40 + 4 * entries;
  // The 7s are meant for the colour table, but they fill the header as well. Its zero fields
  // therefore have to be written explicitly further down, or they would read as 0x07070707. The
  // offset is 118 for 16 entries and 1078 for 256.
  Bytes b(offset, 7);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, offset + static_cast<std::uint32_t>(codes.size()));
  put32(6, 0);
  put32(10, offset);
  put32(14, 40);
  put32(18, 3);
  put32(22, 2);
  put16(b, 26, 1);
  put16(b, 28, four_bits ? 4 : 8);
  put32(30, four_bits ? 2 : 1);
  put32(34, static_cast<std::uint32_t>(codes.size()));
  put32(38, 0), put32(42, 0), put32(46, entries), put32(50, 0);
  b.insert(b.end(), codes.begin(), codes.end());
  return b;
}

TEST(CelconvInfo, DescribesEveryOtherKindItReads) {
  REQUIRE_PILLOW();
  TempDir made;
  pillow(R"(
im = Image.new('P', (7, 3))
im.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0])
im.save(sys.argv[1], transparency=bytes([0, 128]))
Image.new('RGBA', (5, 2)).save(sys.argv[2])
im.save(sys.argv[3], transparency=0)
)",
         {made / "p.png", made / "rgba.png", made / "p.gif"});
  Bytes eight_bit = all_levels_palette();
  // A single level above 63 is enough to make info call the whole palette 8-bit.
  eight_bit[5] = 200;
  // Red is listed twice, so the number of entries and the number of distinct colours differ and
  // cannot be mixed up unnoticed.
  const std::string gpl = "GIMP Palette\nName: game\n0 0 0 black\n255 0 0 red\n255 0 0 red\n";
  const std::string jasc = "JASC-PAL\r\n0100\r\n2\r\n0 0 0\r\n9 9 9\r\n";
  const std::vector<InfoCase> cases = {
      {"indexed PNG",
       read_bytes(made / "p.png"),
       {"format: PNG", "width: 7", "height: 3", "colour type: 3 (palette)",
        "transparency: alpha for 2 entries"}},
      {"PNG with alpha",
       read_bytes(made / "rgba.png"),
       {"format: PNG", "width: 5", "height: 2", "bit depth: 8", "colour type: 6 (RGB and alpha)",
        "palette: none", "transparency: an alpha channel"}},
      {"GIF", read_bytes(made / "p.gif"), {"format: GIF", "width: 7", "height: 3"}},
      {"BMP with masks",
       bmp_with_masks(),
       {"format: BMP", "info header: 108 bytes (version 4)", "width: 2", "height: 1",
        "bits per pixel: 32", "compression: 3", "row order: top-down",
        "masks: red 0x00FF0000, green 0x0000FF00, blue 0x000000FF, alpha 0xFF000000"}},
      {"BMP of 8-bit runs",
       run_length_bmp(false),
       {"format: BMP", "width: 3", "height: 2", "palette: 256 entries", "bits per pixel: 8",
        "compression: 1 (RLE8)", "row order: bottom-up"}},
      {"BMP of 4-bit runs",
       run_length_bmp(true),
       {"format: BMP", "width: 3", "height: 2", "palette: 16 entries", "bits per pixel: 4",
        "compression: 2 (RLE4)", "row order: bottom-up"}},
      {"GIMP palette",
       Bytes(gpl.begin(), gpl.end()),
       {"format: GPL", "entries: 3", "distinct colours: 2"}},
      {"JASC-PAL palette", Bytes(jasc.begin(), jasc.end()), {"format: JASC-PAL", "entries: 2"}},
      {"bare palette of 8-bit levels",
       eight_bit,
       {"format: PAL", "levels: 8-bit (a level is above 63)", "length: 768 bytes"}},
      {"the kit's palette", default_palette(), {"format: PAL", "levels: 6-bit, the kit's"}},
  };
  expect_info_lines(cases);
}

TEST(CelconvInfo, AnEmptyFileSaysSo) {
  TempDir dir;
  write_bytes(dir / "empty", {});
  // A file of no bytes gets a message of its own with status 1, rather than being described as an
  // unknown format.
  RunResult r = celconv({"info", dir / "empty"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/empty: is empty\n"), std::string::npos) << r;
}

// Unlike a refused conversion, which prints nothing on standard output, info still shows the
// fields it could read. The 4 x 4 CEL needs 800 + 16 = 816 bytes and is cut to 813, so the header
// is whole while the pixels are short.
TEST(CelconvInfo, ADamagedFileIsShownAndReported) {
  TempDir dir;
  write_bytes(dir / "short.cel",
              cut(cel_bytes(4, 4, all_levels_palette(), byte_pattern(16, 1)), 3));
  RunResult r = celconv({"info", dir / "short.cel"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("width: 4\n"), std::string::npos) << r;
  EXPECT_NE(r.err.find("needs 816 bytes, the file has 813"), std::string::npos) << r;
}

}  // namespace
