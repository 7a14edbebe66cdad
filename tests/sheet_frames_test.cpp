// Sheets of sprites of any sizes: rsd-to-sheet writes the frame list that
// sheet-to-rsd cuts the sheet up by again, so that a set comes back byte for
// byte; sheet-to-rsd refuses a list it cannot follow, naming the line; and
// --trim cuts a grid's cells to their non-zero pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::read_bytes;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_bytes;

RunResult celconv(const std::vector<std::string>& args) {
  testsupport::RunOptions options;
  options.capture_stderr = true;
  return testsupport::run_tool(CELCONV_PATH, args, options);
}

struct Sprite {
  unsigned width, height;
  Bytes pixels;
};

// Pixels of every index, 0 among them, different for every sprite.
Sprite sprite(unsigned width, unsigned height, unsigned seed) {
  Sprite s{width, height, Bytes(std::size_t{width} * height)};
  for (std::size_t i = 0; i < s.pixels.size(); ++i) {
    s.pixels[i] = static_cast<std::uint8_t>((i * 37 + seed * 101 + i / 7) % 256);
  }
  return s;
}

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

std::string text_of(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// A palette of 6-bit levels, every entry its own colour.
Bytes game_palette() {
  Bytes p(768);
  for (unsigned i = 0; i < 256; ++i) {
    p[i * 3] = static_cast<std::uint8_t>(i % 64);
    p[i * 3 + 1] = static_cast<std::uint8_t>(i / 64 * 16 + 3);
    p[i * 3 + 2] = static_cast<std::uint8_t>(63 - i % 64);
  }
  return p;
}

// ------------------------------------------------------------- round trip

struct RoundTrip {
  const char* what;
  std::vector<Sprite> sprites;
  std::vector<std::string> layout;  // rsd-to-sheet's alone
  bool game_palette = false;        // --palette, given to both
};

TEST(SheetFrames, EverySetComesBackByteForByte) {
  const std::vector<RoundTrip> cases = {
      {"mixed sizes", {sprite(32, 32, 1), sprite(24, 16, 2), sprite(15, 13, 3)}, {}},
      {"mixed sizes in rows of two",
       {sprite(32, 32, 1), sprite(24, 16, 2), sprite(15, 13, 3), sprite(3, 40, 4)},
       {"--columns", "2"}},
      {"in the game's palette", {sprite(9, 4, 5), sprite(4, 9, 6)}, {}, true},
      {"index 0 transparent", {sprite(9, 4, 5), sprite(2, 2, 7)}, {"--transparent"}},
      {"one sprite", {sprite(17, 5, 8)}, {}},
      {"a sprite of one pixel", {sprite(1, 1, 9), sprite(6, 6, 10)}, {}},
      {"the largest sprite", {sprite(255, 255, 11), sprite(2, 3, 12)}, {}},
      {"zero-sided sprites",
       {sprite(0, 5, 0), sprite(8, 3, 13), sprite(4, 0, 0), sprite(0, 0, 0)},
       {}},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_bytes(dir / "game.pal", game_palette());
    std::vector<std::string> to_sheet = {"rsd-to-sheet", dir / "set.rsd", dir / "s.png"};
    std::vector<std::string> back = {"sheet-to-rsd", dir / "s.png", dir / "back.rsd", "--frames",
                                     dir / "s.png.frames"};
    to_sheet.insert(to_sheet.end(), c.layout.begin(), c.layout.end());
    if (c.game_palette) {
      for (auto* command : {&to_sheet, &back}) {
        command->insert(command->end(), {"--palette", dir / "game.pal"});
      }
    }
    write_bytes(dir / "set.rsd", rsd_bytes(c.sprites));
    const RunResult sheet = celconv(to_sheet);
    ASSERT_EQ(sheet.status, 0) << sheet << sheet.err;
    const RunResult cut = celconv(back);
    ASSERT_EQ(cut.status, 0) << cut << cut.err;
    EXPECT_EQ(read_bytes(dir / "back.rsd"), read_bytes(dir / "set.rsd"));
  }
}

// A sheet of mixed sizes in a palette that shows one colour at two entries,
// made a picture of colours by an editor (ImageMagick's PNG24): cut by its
// frame list it can only guess which entry each pixel had, and says so;
// with the set it came from as --original, every sprite comes back as it was.
TEST(SheetFrames, AnEditedSheetKeepsTheSetsIndicesAtTheListsPlaces) {
  TempDir dir;
  Bytes palette = game_palette();
  std::copy_n(palette.begin() + 3 * 16, 3, palette.begin() + 3 * 200);  // 200 shows 16's colour
  write_bytes(dir / "dup.pal", palette);
  std::vector<Sprite> sprites = {sprite(32, 32, 1), sprite(24, 16, 2), sprite(15, 13, 3)};
  for (Sprite& s : sprites) s.pixels[s.pixels.size() / 2] = 200;
  write_bytes(dir / "set.rsd", rsd_bytes(sprites));
  RunResult r =
      celconv({"rsd-to-sheet", dir / "set.rsd", dir / "s.png", "--palette", dir / "dup.pal"});
  ASSERT_EQ(r.status, 0) << r << r.err;
  r = testsupport::run_tool("/usr/bin/convert", {dir / "s.png", "PNG24:" + (dir / "rgb.png")});
  ASSERT_EQ(r.status, 0) << r;

  const std::vector<std::string> cut = {"sheet-to-rsd", dir / "rgb.png",      dir / "back.rsd",
                                        "--frames",     dir / "s.png.frames", "--palette",
                                        dir / "dup.pal"};
  r = celconv(cut);
  ASSERT_EQ(r.status, 0) << r << r.err;
  EXPECT_NE(read_bytes(dir / "back.rsd"), read_bytes(dir / "set.rsd"));
  EXPECT_NE(r.err.find("--original"), std::string::npos) << r.err;

  std::vector<std::string> kept = cut;
  kept.insert(kept.end(), {"--original", dir / "set.rsd"});
  r = celconv(kept);
  ASSERT_EQ(r.status, 0) << r << r.err;
  EXPECT_EQ(read_bytes(dir / "back.rsd"), read_bytes(dir / "set.rsd"));
}

TEST(SheetFrames, TheListSaysWhereEachSpriteLies) {
  TempDir dir;
  write_bytes(dir / "set.rsd", rsd_bytes({sprite(32, 32, 1), sprite(24, 16, 2), sprite(0, 5, 0),
                                          sprite(15, 13, 3)}));
  const RunResult r = celconv({"rsd-to-sheet", dir / "set.rsd", dir / "s.png", "--columns", "3",
                               "--frames", dir / "l.txt"});
  ASSERT_EQ(r.status, 0) << r << r.err;
  EXPECT_FALSE(fs::exists(dir / "s.png.frames"));
  // Cells of the widest and tallest sprite, three to a row.
  EXPECT_EQ(text_of(read_bytes(dir / "l.txt")),
            "# celconv frame list: one sprite a line, name x y width height (pixels)\n"
            "000 0 0 32 32\n"
            "001 32 0 24 16\n"
            "002 64 0 0 5\n"
            "003 0 32 15 13\n");

  // Lists written by hand: blank lines, comments, tabs and CRLF, any names,
  // and --count keeping the first frames.
  const std::string hand = "\n# two of them\r\nhead\t32 0 24 16\r\n\n  ship 0 0 32 32  \n";
  write_bytes(dir / "hand.txt", Bytes(hand.begin(), hand.end()));
  const RunResult cut = celconv({"sheet-to-rsd", dir / "s.png", dir / "two.rsd", "--frames",
                                 dir / "hand.txt", "--count", "1"});
  ASSERT_EQ(cut.status, 0) << cut << cut.err;
  EXPECT_EQ(read_bytes(dir / "two.rsd"), rsd_bytes({sprite(24, 16, 2)}));
}

// ---------------------------------------------------------------- refusals

struct BadList {
  const char* what;
  std::string list;
  std::string says;  // after the list's name
};

std::string many_frames(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += "f 0 0 1 1\n";
  return text;
}

TEST(SheetFrames, AListItCannotFollowIsRefusedNamingTheLine) {
  const std::vector<BadList> cases = {
      {"too few fields", "000 0 0 8\n",
       "line 1 is not a frame (name x y width height, "
       "whole numbers of pixels): '000 0 0 8'"},
      {"too many fields", "000 0 0 8 8 8\n",
       "line 1 is not a frame (name x y width height, whole numbers of pixels): '000 0 0 8 8 8'"},
      {"a word for a number", "# list\n000 0 0 8 8\n001 x 0 8 8\n",
       "line 3 is not a frame (name x y width height, whole numbers of pixels): '001 x 0 8 8'"},
      {"a negative place", "000 0 -1 4 4\n",
       "line 1 is not a frame (name x y width height, whole numbers of pixels): '000 0 -1 4 4'"},
      {"a side above 255", "000 0 0 8 8\n000 0 0 256 8\n",
       "line 2: a 256 x 8 frame; an RSD sprite is at most 255 x 255 pixels"},
      {"past the right edge", "000 0 0 8 8\n\n001 30 0 4 4\n",
       "line 3: frame '001' (4 x 4 at 30, 0) reaches past the 32 x 32 sheet"},
      {"past the bottom", "b 0 20 1 13\n",
       "line 1: frame 'b' (1 x 13 at 0, 20) reaches past the 32 x 32 sheet"},
      {"no frames", "# nothing here\n\n", "holds no frames; a set needs at least one"},
      {"more frames than a set holds", many_frames(32768),
       "holds more than 32767 frames; an RSD file holds at most 32767 sprites"},
  };
  TempDir dir;
  write_bytes(dir / "set.rsd", rsd_bytes({sprite(32, 32, 1)}));
  ASSERT_EQ(celconv({"rsd-to-sheet", dir / "set.rsd", dir / "s.png"}).status, 0);
  for (const BadList& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(dir / "list", Bytes(c.list.begin(), c.list.end()));
    const RunResult r =
        celconv({"sheet-to-rsd", dir / "s.png", dir / "out.rsd", "--frames", dir / "list"});
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_EQ(r.err, "celconv: " + dir / "list" + ": " + c.says + "\n");
    EXPECT_FALSE(fs::exists(dir / "out.rsd"));
  }

  // As many frames as a set holds are taken.
  const std::string most = many_frames(32767);
  write_bytes(dir / "list", Bytes(most.begin(), most.end()));
  const RunResult full =
      celconv({"sheet-to-rsd", dir / "s.png", dir / "out.rsd", "--frames", dir / "list"});
  EXPECT_EQ(full.status, 0) << full << full.err;
  fs::remove(dir / "out.rsd");

  struct Refused {
    std::vector<std::string> options;
    std::string says;
  };
  const std::string list = "000 0 0 8 8\n";
  write_bytes(dir / "list", Bytes(list.begin(), list.end()));
  for (const Refused& c : std::vector<Refused>{
           {{"--frames", dir / "list", "--grid", "8x8"},
            dir / "s.png" + ": sheet-to-rsd takes --grid WxH or --frames FILE, not both"},
           {{"--frames", dir / "list", "--count", "2"},
            dir / "list" + ": --count 2 asks for more frames than the list's 1"},
       }) {
    std::vector<std::string> args = {"sheet-to-rsd", dir / "s.png", dir / "out.rsd"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = celconv(args);
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_EQ(r.err, "celconv: " + c.says + "\n");
  }
  const RunResult missing =
      celconv({"sheet-to-rsd", dir / "s.png", dir / "out.rsd", "--frames", dir / "nowhere"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nowhere: cannot be opened"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(dir / "out.rsd"));
}

// The sheet and its list are one set of outputs: when the list cannot be
// written, the sheet is not either, and an old sheet stays as it was.
TEST(SheetFrames, TheSheetNeverAppearsWithoutItsList) {
  TempDir dir;
  write_bytes(dir / "set.rsd", rsd_bytes({sprite(5, 5, 1), sprite(2, 9, 2)}));
  fs::create_directory(dir / "s.png.frames");  // a folder where the list would go
  RunResult r = celconv({"rsd-to-sheet", dir / "set.rsd", dir / "s.png"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_FALSE(fs::exists(dir / "s.png"));

  write_bytes(dir / "old.png", Bytes{1, 2, 3});
  fs::create_directory(dir / "elsewhere");
  r = celconv(
      {"rsd-to-sheet", dir / "set.rsd", dir / "old.png", "--frames", dir / "elsewhere/old.frames"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "celconv: " + dir / "elsewhere/old.frames" + ": is not in the folder of the " +
                       "sheet " + dir / "old.png" +
                       "; a sheet and its frame list are written together, in one folder\n");
  EXPECT_EQ(read_bytes(dir / "old.png"), (Bytes{1, 2, 3}));
  EXPECT_FALSE(fs::exists(dir / "elsewhere/old.frames"));

  r = celconv({"rsd-to-sheet", dir / "set.rsd", dir / "old.png", "--frames", dir / "old.png"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(read_bytes(dir / "old.png"), (Bytes{1, 2, 3}));
}

// -------------------------------------------------------------------- trim

TEST(SheetFrames, TrimCutsEachCellToItsNonZeroPixels) {
  // Four 8 x 8 cells: a 3 x 2 block inside margins, two corners that span
  // the whole cell, nothing at all, and a single pixel.
  Sprite block{8, 8, Bytes(64, 0)}, corners{8, 8, Bytes(64, 0)}, empty{8, 8, Bytes(64, 0)},
      dot{8, 8, Bytes(64, 0)};
  for (unsigned y = 1; y < 3; ++y) {
    for (unsigned x = 2; x < 5; ++x) block.pixels[y * 8 + x] = static_cast<std::uint8_t>(y * 8 + x);
  }
  block.pixels[1 * 8 + 3] = 0;  // a hole inside keeps its place
  corners.pixels[0] = 7;
  corners.pixels[63] = 9;
  dot.pixels[6 * 8 + 5] = 200;
  TempDir dir;
  write_bytes(dir / "grid.rsd", rsd_bytes({block, corners, empty, dot}));
  ASSERT_EQ(celconv({"rsd-to-sheet", dir / "grid.rsd", dir / "grid.png", "--columns", "2"}).status,
            0);

  const Sprite trimmed_block{3, 2, {10, 0, 12, 18, 19, 20}};
  const Sprite trimmed_dot{1, 1, {200}};
  const Sprite none{0, 0, {}};
  struct Case {
    std::vector<std::string> options;
    std::vector<Sprite> expected;
  };
  for (const Case& c : std::vector<Case>{
           {{"--grid", "8x8"}, {trimmed_block, corners, none, trimmed_dot}},
           // --count keeps the first cells, an empty one among them, then trims.
           {{"--grid", "8x8", "--count", "3"}, {trimmed_block, corners, none}},
           {{"--frames", dir / "grid.png.frames"}, {trimmed_block, corners, none, trimmed_dot}},
       }) {
    std::vector<std::string> args = {"sheet-to-rsd", dir / "grid.png", dir / "t.rsd", "--trim"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = celconv(args);
    ASSERT_EQ(r.status, 0) << r << r.err;
    EXPECT_EQ(read_bytes(dir / "t.rsd"), rsd_bytes(c.expected)) << c.options[0];
  }
}

}  // namespace
