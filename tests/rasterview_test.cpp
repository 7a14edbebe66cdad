// rasterview run as a user runs it, headless, from input scripts: each case
// shows one kind of file, moves the mouse and presses keys, and takes a
// screenshot, which is compared with the expected picture in
// data/rasterview/ and checked pixel by pixel where it matters.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/colour.h"
#include "base/default_palette.h"
#include "formats/bmp.h"
#include "formats/gif.h"
#include "formats/kind.h"
#include "formats/load.h"
#include "formats/palette_text.h"
#include "formats/pcx_pictures.h"
#include "formats/png.h"
#include "pc/font8x8.h"
#include "pc/video_bios.h"
#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/png_read.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using testsupport::Bytes;
namespace fs = std::filesystem;

// The whole of standard error expected when the command line itself is wrong, together with exit
// status 2. It is compared byte for byte, so a new or renamed option in the tool needs the same
// change here.
constexpr char kUsage[] =
    "usage: rasterview [--palette FILE.pal] [--sprite N] [--still] [--screenshot OUT.png] FILE\n";

// A palette whose every entry differs, with the brightest at 7 and the
// darkest at 250, so that the status line's colours are known.
Bytes test_palette() {
  Bytes p(768);
  for (int k = 0; k < 256; ++k) {
    p[3 * k] = static_cast<std::uint8_t>(8 + k % 40);
    p[3 * k + 1] = static_cast<std::uint8_t>(8 + (k * 7) % 40);
    p[3 * k + 2] = static_cast<std::uint8_t>(8 + (k / 8) % 30);
  }
  // The loop keeps every level within 8 to 47, so 63 and 0 make these two entries the extremes,
  // whatever the formulas give elsewhere. The expected status lines pass 7 as ink and 250 as paper
  // on the strength of this.
  p[3 * 7] = p[3 * 7 + 1] = p[3 * 7 + 2] = 63;
  p[3 * 250] = p[3 * 250 + 1] = p[3 * 250 + 2] = 0;
  return p;
}

// Pixel (x, y) of the odd-sized test picture: rows and columns all differ.
std::uint8_t picture_index(int x, int y) {
  // The cast wraps at 256, so the formula serves a picture of any size. Pixel (3, 4) has index 20
  // + 9 + 44 = 73.
  return static_cast<std::uint8_t>(20 + x * 3 + y * 11);
}

// Pixels go row by row from the top with no padding, the order in which the encoders and
// picture_index comparisons take them.
Bytes picture_pixels(int w, int h) {
  Bytes b;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.push_back(picture_index(x, y));
  return b;
}

// A 320 x 200 PCX, every pixel its own run of one, and its 8-bit palette.
Bytes pcx_bytes(const Bytes& levels) {
  // A PCX header is 128 bytes, and the fields not set below stay zero, among them the left and top
  // edges of the picture.
  Bytes b(128, 0);
  b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = 8;
  // PCX stores the last column and row, not the width and height, low byte first: 319 is 0x3F then
  // 0x01.
  b[8] = 319 & 0xFF, b[9] = 319 >> 8, b[10] = 199;
  b[65] = 1, b[66] = 320 & 0xFF, b[67] = 320 >> 8, b[68] = 1;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      // A byte with its top two bits set is a run count in PCX. Indices here reach 15 * 16 + 15 =
      // 255, so those of 0xC0 and above could not stand alone; giving every pixel a count of one
      // keeps all of them unambiguous.
      b.push_back(0xC1);
      b.push_back(static_cast<std::uint8_t>((x / 20) * 16 + y / 13));
    }
  // This marker must stand directly before the last 768 bytes, which is how a reader finds the
  // 256-colour palette. The file wants 8-bit channels, so each level is multiplied by 4, and the
  // largest, 63, gives 252.
  b.push_back(0x0C);
  for (std::uint8_t v : levels) b.push_back(static_cast<std::uint8_t>(v * 4));
  return b;
}

// A 16-colour PCX: 1 bit in each of 4 planes, lines padded to even bytes,
// not run-length encoded, the colours in the header. Pixel (x, y) is
// (x / 3 + y) % 16.
Bytes pcx16_bytes(int w, int h) {
  // Bytes in one plane of one line, rounded up to a whole number of 16-bit words: for w = 123, 138
  // / 16 = 8 words, so 16 bytes.
  const int line = (w + 15) / 16 * 2;
  Bytes b(128, 0);
  b[0] = 0x0A, b[1] = 5, b[2] = 0, b[3] = 1;
  b[8] = static_cast<std::uint8_t>((w - 1) & 0xFF), b[9] = static_cast<std::uint8_t>((w - 1) >> 8);
  // Only the low byte of the last row is written, so h may be at most 256.
  b[10] = static_cast<std::uint8_t>(h - 1);
  // Sixteen colours of three bytes each. The largest value is 47 * 5 + 4 = 239, so none of them
  // wraps.
  for (int k = 0; k < 48; ++k) b[16 + k] = static_cast<std::uint8_t>(k * 5 + 4);
  b[65] = 4, b[66] = static_cast<std::uint8_t>(line), b[68] = 1;
  for (int y = 0; y < h; ++y)
    for (int plane = 0; plane < 4; ++plane) {
      Bytes bits(static_cast<std::size_t>(line), 0);
      // Plane 0 carries the lowest bit of the index, and the leftmost pixel sits in the highest
      // bit of its byte. Pixel (10, 0) has index 3, so planes 0 and 1 each get 0x80 >> 2 = 0x20 in
      // byte 1.
      for (int x = 0; x < w; ++x)
        if ((((x / 3 + y) % 16) >> plane) & 1)
          bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      b.insert(b.end(), bits.begin(), bits.end());
    }
  return b;
}

// Builds a sprite set from (width, height) pairs: signature, count, then for each sprite its
// height, its width and its pixels. Only the low byte of the count is filled in, so at most 255
// sprites fit, and each side must fit a byte too. An empty list gives a well-formed set that holds
// nothing.
Bytes rsd_bytes(const std::vector<std::pair<int, int>>& sizes) {
  Bytes b = {'S', 'A', 'V', 'E', 't', 'h', 'e', 'B', '5', '2', 's', 0};
  b.push_back(static_cast<std::uint8_t>(sizes.size()));
  b.push_back(0);
  std::uint8_t seed = 1;
  for (auto [w, h] : sizes) {
    b.push_back(static_cast<std::uint8_t>(h));
    b.push_back(static_cast<std::uint8_t>(w));
    // The index depends on the column alone: every row runs from seed to seed + w - 1. The seed
    // moves on by 40 a sprite and wraps at 256, so sprite 10 starts at 1 + 400 - 256 = 145, and a
    // test can tell which sprite is on the screen.
    for (int i = 0; i < w * h; ++i) b.push_back(static_cast<std::uint8_t>(seed + i % w));
    seed = static_cast<std::uint8_t>(seed + 40);
  }
  return b;
}

// A decoded screenshot, with its pixels as red, green and blue so that they compare directly with
// what colour_of returns.
struct Shot {
  testsupport::DecodedPng png;
  std::array<std::uint8_t, 3> at(int x, int y) const {
    const std::uint8_t* p = png.at(x, y);
    return {p[0], p[1], p[2]};
  }
};

// Turns palette entry `index`, held as three levels, into the 8-bit channels a screenshot has. The
// palette must be in levels; one already scaled to 8 bits would be converted a second time.
std::array<std::uint8_t, 3> colour_of(const Bytes& palette, int index) {
  return {base::channel_from_level(palette[3 * index]),
          base::channel_from_level(palette[3 * index + 1]),
          base::channel_from_level(palette[3 * index + 2])};
}

// Common ground of the viewer's tests. A test writes its files into `dir`, gets a Shot from run,
// and then checks single pixels, the status line or the whole picture. The tool runs with `dir` as
// its working directory, so tests name files without a path.
class RasterviewTest : public ::testing::Test {
 protected:
  // Runs rasterview on `args` with the script, which must take a screenshot
  // called shot.png and end with Escape.
  Shot run(const std::vector<std::string>& args, const std::string& script) {
    // A test may call run more than once. Removing the last screenshot means that a run which
    // takes none fails, instead of being judged by the earlier picture.
    fs::remove(dir / "shot.png");
    testsupport::write_bytes(dir / "script.txt", Bytes(script.begin(), script.end()));
    testsupport::RunOptions options;
    options.cwd = dir.path();
    // The script's name is relative, and is found because the working directory was set to `dir`
    // above.
    options.environment = {"PCEMU_INPUT=script.txt"};
    options.capture_stderr = true;
    const testsupport::RunResult r = testsupport::run_tool(RASTERVIEW, args, options);
    // EXPECT rather than ASSERT, since GoogleTest's fatal checks can only be used in functions
    // that return void.
    EXPECT_TRUE(r.exited && r.status == 0) << r;
    Shot s;
    s.png = testsupport::read_png(dir / "shot.png");
    EXPECT_TRUE(s.png.ok);
    return s;
  }

  // The screenshot equals the stored picture `name`; when it does not, the
  // one taken is left beside the build for a look.
  void expect_picture(const Shot& s, const std::string& name) {
    const testsupport::DecodedPng want = testsupport::read_png(RASTERVIEW_EXPECTED "/" + name);
    // The width is compared as well as the bytes, because pictures of different shapes can have
    // equally long pixel data. With both equal, the height is equal too.
    if (want.ok && want.width == s.png.width && want.rgb == s.png.rgb) return;
    const std::string kept = fs::current_path() / ("rasterview-actual-" + name);
    // The copy has to be made now: the next run deletes shot.png, and the temporary directory goes
    // with the test. A copy kept by an earlier test run is overwritten.
    fs::copy_file(dir / "shot.png", kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "the screen differs from " << name << " (or it is missing); it is kept as "
                  << kept;
  }

  // The text of the status line at row `bar` is `line`, in the palette's
  // brightest colour over its darkest.
  // The line the viewer shows for the picture pixel (x, y) of index i.
  static std::string pixel_line(int x, int y, int i, const Bytes& palette) {
    // With test_palette, pixel (3, 4) of index 73 gives "3,4 #73 41 39 17". The three last numbers
    // are the palette's levels as stored, not 8-bit channels.
    return std::to_string(x) + "," + std::to_string(y) + " #" + std::to_string(i) + " " +
           std::to_string(palette[3 * i]) + " " + std::to_string(palette[3 * i + 1]) + " " +
           std::to_string(palette[3 * i + 2]);
  }

  // Draws the expected line from the emulator's own font and compares all 320 x 8 pixels. `bar` is
  // the top pixel row of the line, 192 at the foot of the screen or 0 at its head; `ink` and
  // `paper` are palette indices. A mismatch ends this helper but not the test that called it.
  void expect_status(const Shot& s, int bar, const std::string& line, const Bytes& palette, int ink,
                     int paper) {
    for (std::size_t i = 0; i < 40; ++i) {
      // Cells past the end of the text are expected to be blank, so remains of a longer line drawn
      // before would be caught.
      const std::uint8_t c = i < line.size() ? static_cast<std::uint8_t>(line[i]) : ' ';
      for (int r = 0; r < 8; ++r)
        for (int b = 0; b < 8; ++b) {
          // Each character takes 8 font bytes, one a row, with the leftmost pixel in the highest
          // bit. Shifting left by b brings column b to that bit.
          const bool set = (pc::kFont8x8[c * 8 + r] << b) & 0x80;
          const int x = static_cast<int>(i) * 8 + b, y = bar + r;
          ASSERT_EQ(s.at(x, y), colour_of(palette, set ? ink : paper))
              << "status line \"" << line << "\" at (" << x << ", " << y << ")";
        }
    }
  }

  // GoogleTest builds a new fixture object for each test, so no test sees files written by
  // another.
  testsupport::TempDir dir;
};

TEST_F(RasterviewTest, ACelThroughItsOwnPaletteWithThePixelUnderTheMouse) {
  const Bytes palette = test_palette();
  testsupport::write_bytes(dir / "odd.cel",
                           testsupport::cel_bytes(37, 23, palette, picture_pixels(37, 23)));
  // The picture is centred: its top-left pixel at (141, 88).
  Shot s = run({"odd.cel"}, "5 mouse 144 92\n+2 screenshot shot.png\n+1 key esc\n");
  // The origin comes from halving what is left over: (320 - 37) / 2 = 141 and (200 - 23) / 2 = 88,
  // both rounded down. The mouse at (144, 92) is therefore over picture pixel (3, 4).
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      ASSERT_EQ(s.at(141 + x, 88 + y), colour_of(palette, picture_index(x, y)));
  // Just left of the picture the screen shows the darkest entry of the file's own palette, which
  // need not be entry 0.
  EXPECT_EQ(s.at(140, 88), colour_of(palette, 250));
  const int i = picture_index(3, 4);
  expect_status(s, 192, pixel_line(3, 4, i, palette), palette, 7, 250);
  expect_picture(s, "cel.png");
}

TEST_F(RasterviewTest, ZoomShowsFourTimesAsLargeAroundTheMouse) {
  const Bytes palette = test_palette();
  testsupport::write_bytes(dir / "odd.cel",
                           testsupport::cel_bytes(37, 23, palette, picture_pixels(37, 23)));
  // Zoomed, 37 x 23 pixels of 4 x 4 fill 148 x 92 from (86, 54).
  Shot s = run({"odd.cel"},
               "5 mouse 150 100\n+1 key z\n+1 mouse 90 58\n+2 screenshot shot.png\n+1 key esc\n");
  // k runs through the 16 screen pixels of one picture pixel, k % 4 across and k / 4 down, so a
  // block that is shifted or cut short fails.
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      for (int k = 0; k < 16; ++k)
        ASSERT_EQ(s.at(86 + 4 * x + k % 4, 54 + 4 * y + k / 4),
                  colour_of(palette, picture_index(x, y)));
  // The mouse moved after the zoom, so the line must be worked out in zoomed coordinates: (90 -
  // 86) / 4 = 1 and (58 - 54) / 4 = 1.
  expect_status(s, 192, pixel_line(1, 1, picture_index(1, 1), palette), palette, 7, 250);
  expect_picture(s, "cel-zoomed.png");
}

TEST_F(RasterviewTest, ArrowsMoveTheViewOverAPictureLargerThanTheScreen) {
  const Bytes palette = test_palette();
  testsupport::write_bytes(dir / "wide.cel",
                           testsupport::cel_bytes(400, 210, palette, picture_pixels(400, 210)));
  // Three steps right and one down, then Right past the end: the view stops
  // at column 400 - 320 = 80, row 8.
  Shot s = run({"wide.cel"},
               "5 key right\n+1 key right\n+1 key down\n+1 key pgdn\n"
               "+1 key up\n+1 key right\n"
               "+1 key right\n+1 key right\n+1 key right\n+1 key right\n"
               "+1 key right\n+1 key right\n+1 key right\n+1 key right\n"
               "+1 mouse 0 150\n+2 screenshot shot.png\n+1 key esc\n");
  // Rows 0 to 7 are left out because the mouse at row 150 puts the status line at the top; row
  // 193, which is sampled, then shows the picture. The steps of 37 and 13 take a sample of the
  // screen rather than all of it.
  for (int y = 8; y < 200; y += 37)
    for (int x = 0; x < 320; x += 13) {
      // The view is expected to begin at column 80, the furthest it can go right, and at row 2,
      // short of the lower limit of 210 - 200 = 10.
      ASSERT_EQ(s.at(x, y), colour_of(palette, picture_index(80 + x, 2 + y))) << x << ", " << y;
    }
}

TEST_F(RasterviewTest, ArrowsAndPageKeysMoveThroughASpriteSet) {
  std::vector<std::pair<int, int>> sizes;
  // The sizes all differ, so a wrong sprite would also show by its outline. Sprite i, counted from
  // 0, is 5 + i by 3 + 2 * i.
  for (int i = 0; i < 14; ++i) sizes.push_back({5 + i, 3 + 2 * i});
  testsupport::write_bytes(dir / "set.rsd", rsd_bytes(sizes));
  // Right, PgDn, Left: sprite 1 + 1 + 10 - 1 = 11 of 14, 15 x 23, through
  // the standard palette.
  Shot s = run({"set.rsd"},
               "5 key right\n+1 key pgdn\n+1 key left\n+1 mouse 0 0\n"
               "+2 screenshot shot.png\n+1 key esc\n");
  // A sprite set written by rsd_bytes carries no palette, so the expected colours are the default
  // ones.
  Bytes standard(base::kDefaultPalette.begin(), base::kDefaultPalette.end());
  const int w = 15, h = 23, x0 = (320 - w) / 2, y0 = (200 - h) / 2;
  // The eleventh sprite has index 10, hence ten steps of 40: 401 wraps to 145, as it does in
  // rsd_bytes.
  const std::uint8_t seed = static_cast<std::uint8_t>(1 + 10 * 40);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(s.at(x0 + x, y0 + y), colour_of(standard, static_cast<std::uint8_t>(seed + x)));
  expect_picture(s, "rsd.png");
}

TEST_F(RasterviewTest, APcxWithTheLineAtTheTopWhenTheMouseIsLow) {
  const Bytes palette = test_palette();
  testsupport::write_bytes(dir / "full.pcx", pcx_bytes(palette));
  Shot s = run({"full.pcx"}, "5 mouse 45 190\n+2 screenshot shot.png\n+1 key esc\n");
  // The same formula as in pcx_bytes: 2 * 16 + 14 = 46.
  const int i = (45 / 20) * 16 + 190 / 13;
  expect_status(s, 0, pixel_line(45, 190, i, palette), palette, 7, 250);
  // The bottom right pixel, index 255, can only be seen because the status line has moved to the
  // top.
  EXPECT_EQ(s.at(319, 199), colour_of(palette, (319 / 20) * 16 + 199 / 13));
  expect_picture(s, "pcx.png");
}

TEST_F(RasterviewTest, APaletteAsSwatchesAndAGivenPaletteInPlaceOfAFilesOwn) {
  const Bytes palette = test_palette();
  testsupport::write_bytes(dir / "colours.pal", palette);
  // 16 x 16 cells of 12 x 12 from (64, 4); the mouse on entry 0x35.
  Shot s = run({"colours.pal"}, "5 mouse 130 40\n+2 screenshot shot.png\n+1 key esc\n");
  for (int k = 0; k < 256; ++k) {
    // The sample is taken near the middle of each cell, clear of its edges. In the last row of
    // cells it falls at 4 + 180 + 6 = 190, just above the status line, which covers the screen
    // from row 192.
    ASSERT_EQ(s.at(64 + 12 * (k % 16) + 5, 4 + 12 * (k / 16) + 6), colour_of(palette, k)) << k;
  }
  expect_picture(s, "pal.png");

  Bytes other = palette;
  // Reversing the bytes sends entry k to 255 - k and also swaps its red and blue. The two extremes
  // are grey, so the swap leaves them as they were.
  std::reverse(other.begin(), other.end());  // brightest now 248, darkest 5
  testsupport::write_bytes(dir / "other.pal", other);
  testsupport::write_bytes(dir / "odd.cel",
                           testsupport::cel_bytes(37, 23, palette, picture_pixels(37, 23)));
  Shot o = run({"--palette", "other.pal", "odd.cel"},
               "5 mouse 0 0\n+2 screenshot shot.png\n+1 key esc\n");
  EXPECT_EQ(o.at(141, 88), colour_of(other, picture_index(0, 0)));
  // With the mouse off the picture the line gives size and file name instead of a pixel, and its
  // colours are looked up in the palette given, not in the file's own.
  expect_status(o, 192, "37x23 odd.cel", other, 248, 5);
}

// What a host showing a file without input runs: one frame, no mouse, the
// line naming the file, and the status at once, with no script to end it.
TEST_F(RasterviewTest, StillDrawsTheFirstFrameAndEndsWithItOnTheScreen) {
  const Bytes palette = test_palette();
  testsupport::write_bytes(dir / "odd.cel",
                           testsupport::cel_bytes(37, 23, palette, picture_pixels(37, 23)));
  std::vector<std::pair<int, int>> sizes;
  for (int i = 0; i < 14; ++i) sizes.push_back({5 + i, 3 + 2 * i});
  testsupport::write_bytes(dir / "set.rsd", rsd_bytes(sizes));
  // Unlike run, this sets no input script, so the tool has to end by itself. Standard error must
  // be empty as well as the status zero.
  auto still = [this](const std::vector<std::string>& args) {
    testsupport::RunOptions options;
    options.cwd = dir.path();
    options.capture_stderr = true;
    const testsupport::RunResult r = testsupport::run_tool(RASTERVIEW, args, options);
    EXPECT_TRUE(r.exited && r.status == 0 && r.err.empty()) << r;
    Shot s;
    s.png = testsupport::read_png(dir / "shot.png");
    EXPECT_TRUE(s.png.ok);
    return s;
  };

  Shot cel = still({"--still", "--screenshot", "shot.png", "odd.cel"});
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      ASSERT_EQ(cel.at(141 + x, 88 + y), colour_of(palette, picture_index(x, y)));
  expect_status(cel, 192, "37x23 odd.cel", palette, 7, 250);

  // Sprite 11 of 14 (from 0), 16 x 25, through the standard palette.
  Shot set = still({"--sprite", "11", "--screenshot", "shot.png", "--still", "set.rsd"});
  Bytes standard(base::kDefaultPalette.begin(), base::kDefaultPalette.end());
  const int w = 16, h = 25, x0 = (320 - w) / 2, y0 = (200 - h) / 2;
  // 1 + 440 wraps to 185, so the row runs from 185 to 200 over the 16 columns.
  const std::uint8_t seed = static_cast<std::uint8_t>(1 + 11 * 40);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(set.at(x0 + x, y0 + y), colour_of(standard, static_cast<std::uint8_t>(seed + x)));
  EXPECT_EQ(set.at(x0 - 1, y0), colour_of(standard, 0));
  // The line counts sprites from 1 while --sprite counts from 0, so sprite 11 reads 12/14. In the
  // default palette the text is expected in entry 15 on entry 0.
  expect_status(set, 192, "12/14 16x25 set.rsd", standard, 15, 0);

  // Not still, a set started at a sprite pages on from it.
  Shot paged = run({"--sprite", "12", "set.rsd"},
                   "5 key right\n+1 key right\n+1 mouse 0 0\n+2 screenshot shot.png\n+1 key esc\n");
  // The first Right goes from index 12 to 13, the last sprite. The second must leave it there and
  // not wrap round to the first: 5 + 13 = 18 by 3 + 26 = 29.
  expect_status(paged, 192, "14/14 18x29 set.rsd", standard, 15, 0);
}

// Every picture kind the converter reads, of sizes and depths past the
// library's own readers: on the screen, each pixel the loader's, in its
// palette, and the line naming the size it gives.
TEST_F(RasterviewTest, EveryPictureKindIsShownAsTheLoaderReadsIt) {
  const Bytes palette = test_palette();
  Bytes palette8;
  // Widens a 6-bit level to 8 bits by repeating its top bits below, so that 63 becomes 255 and not
  // 252. Dividing the result by 4 gives the level back: 37 becomes 150, and 150 / 4 is 37.
  for (std::uint8_t v : palette) palette8.push_back(static_cast<std::uint8_t>(v * 4 + v / 16));
  const Bytes wide = picture_pixels(300, 180);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"large.cel", testsupport::cel_bytes(400, 300, palette, picture_pixels(400, 300))},
      {"sixteen.pcx", pcx16_bytes(123, 90)},
      {"small.pcx",
       formats::pcx::encode_8bit(200, 150, picture_pixels(200, 150).data(), palette8.data())},
      {"wide.png", formats::png::encode_indexed(300, 180, wide, palette8).value()},
      {"wide.gif",
       formats::gif::encode_indexed(300, 180, wide.data(), palette8.data(), std::nullopt).value()},
      {"wide.bmp", formats::bmp::encode_indexed(300, 180, wide.data(), palette8.data())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::write_bytes(dir / c.name, c.bytes);
    // The loader is given the same bytes as the tool, and its result is the expected picture. This
    // checks that the viewer agrees with the loader, not that the loader is right.
    const auto loaded = formats::load_picture(c.bytes, {});
    ASSERT_TRUE(loaded) << loaded.message();
    const formats::Picture& p = loaded.value().picture;
    const Bytes levels(p.palette.begin(), p.palette.end());
    Shot s = run({"--still", "--screenshot", "shot.png", c.name}, "");
    const int w = static_cast<int>(p.width), h = static_cast<int>(p.height);
    // A picture wider or higher than the screen starts at 0 instead of a negative origin: for 400
    // columns, (320 - 400) / 2 = -40 is raised to 0.
    const int x0 = std::max(0, (320 - w) / 2), y0 = std::max(0, (200 - h) / 2);
    // Comparison stops above row 192, where the status line begins, and at the right edge of the
    // screen. Of the 400 x 300 picture that leaves the first 320 columns and 192 rows.
    for (int y = 0; y < std::min(h, 192 - y0); ++y)
      for (int x = 0; x < std::min(w, 320); ++x)
        ASSERT_EQ(s.at(x0 + x, y0 + y), colour_of(levels, p.pixels[y * p.width + x]))
            << x << ", " << y;
    EXPECT_EQ(s.png.rgb.size(), 320u * 200 * 3);
  }
  // The 16-colour picture's indices are known without the loader too.
  const Bytes sixteen = pcx16_bytes(123, 90);
  // Here the loader is held against the formula pcx16_bytes drew from, so an error it shared with
  // the viewer would show. At (10, 7) the index is 3 + 7 = 10.
  const formats::Picture p = formats::load_picture(sixteen, {}).value().picture;
  for (int y = 0; y < 90; y += 7)
    for (int x = 0; x < 123; x += 5) ASSERT_EQ(p.pixels[y * 123 + x], (x / 3 + y) % 16);
  testsupport::write_bytes(dir / "sixteen.pcx", sixteen);
  Shot s = run({"--still", "--screenshot", "shot.png", "sixteen.pcx"}, "");
  expect_picture(s, "pcx-16-colours.png");
}

// Palette files of every form, as swatches of the loader's levels, and each
// as --palette for a picture.
TEST_F(RasterviewTest, EveryPaletteFormIsShownAndTakenAsTheLoaderReadsIt) {
  formats::Colours colours;
  for (int k = 0; k < 256; ++k) {
    // The products wrap at 256, the first at k = 52, where 260 becomes 4. The channels so take
    // values over the whole 8-bit range.
    colours.push_back(static_cast<std::uint8_t>(k * 5));
    colours.push_back(static_cast<std::uint8_t>(k * 11));
    colours.push_back(static_cast<std::uint8_t>(255 - k));
  }
  const std::string gpl = formats::encode_gpl(colours, "test");
  const std::string jasc = formats::encode_jasc(colours);
  const Bytes eight(colours.begin(), colours.end());  // levels past 63: 8-bit
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"colours.gpl", Bytes(gpl.begin(), gpl.end())},
      {"colours-jasc.pal", Bytes(jasc.begin(), jasc.end())},
      {"eight.pal", eight},
      {"kit.pal", test_palette()},
  };
  const Bytes palette = test_palette();
  testsupport::write_bytes(dir / "odd.cel",
                           testsupport::cel_bytes(37, 23, palette, picture_pixels(37, 23)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::write_bytes(dir / c.name, c.bytes);
    // What the loader makes of each form is the expectation for both uses below, as swatches and
    // as the palette of a picture.
    const auto loaded = formats::load_palette(c.bytes, {});
    ASSERT_TRUE(loaded) << loaded.message();
    const Bytes levels(loaded.value().levels.begin(), loaded.value().levels.end());
    Shot s = run({"--still", "--screenshot", "shot.png", c.name}, "");
    for (int k = 0; k < 256; ++k) {
      ASSERT_EQ(s.at(64 + 12 * (k % 16) + 5, 4 + 12 * (k / 16) + 6), colour_of(levels, k)) << k;
    }
    Shot o = run({"--still", "--screenshot", "shot.png", "--palette", c.name, "odd.cel"}, "");
    // Walks a diagonal through the picture, and x % 23 keeps the row inside its height: x = 24 is
    // compared at row 1.
    for (int x = 0; x < 37; x += 4)
      ASSERT_EQ(o.at(141 + x, 88 + x % 23), colour_of(levels, picture_index(x, x % 23))) << x;
  }
  // colours.gpl is still in the directory from the first case of the loop.
  Shot s = run({"--still", "--screenshot", "shot.png", "colours.gpl"}, "");
  expect_picture(s, "gpl.png");
}

TEST_F(RasterviewTest, FilesItCannotShowAreNamed) {
  testsupport::write_bytes(dir / "junk.bin", Bytes(100, 0x55));
  testsupport::write_bytes(dir / "empty.rsd", rsd_bytes({}));
  // A GIMP palette with a level past 255: the loader's to refuse, in its words.
  const std::string gpl = "GIMP Palette\n0 0 0 black\n300 0 0 too red\n";
  const Bytes bad_gpl(gpl.begin(), gpl.end());
  testsupport::write_bytes(dir / "bad.gpl", bad_gpl);
  // The reasons are asked of the library and not written out, so a change of its wording does not
  // break this test; only the tool's own prefix is fixed here.
  const std::string bad_gpl_why = formats::load_palette(bad_gpl, {}).message();
  const Bytes junk(100, 0x55);
  const std::string junk_why = formats::identify(junk).message();
  // These two files are sound, so a case that uses them fails for its options alone.
  testsupport::write_bytes(dir / "odd.cel",
                           testsupport::cel_bytes(3, 2, test_palette(), Bytes(6, 1)));
  testsupport::write_bytes(dir / "two.rsd", rsd_bytes({{2, 2}, {3, 1}}));
  // Status 1 is for a file or request that cannot be met, and 2, with the usage, for a command
  // line that cannot be understood. The name after "--" is taken as a file although it begins with
  // a dash, so it gives 1.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"missing.cel"}, 1, "rasterview: missing.cel: cannot be read\n"},
      {{"junk.bin"}, 1, "rasterview: junk.bin: " + junk_why + "\n"},
      {{"empty.rsd"}, 1, "rasterview: empty.rsd: holds no sprites\n"},
      {{"bad.gpl"}, 1, "rasterview: bad.gpl: " + bad_gpl_why + "\n"},
      {{"--palette", "bad.gpl", "odd.cel"}, 1, "rasterview: bad.gpl: " + bad_gpl_why + "\n"},
      {{"cut.cel"}, 1, "rasterview: cut.cel: "},  // and the codec's reason
      {{}, 2, kUsage},
      {{"a", "b"}, 2, kUsage},
      {{"--zoom", "a"}, 2, kUsage},
      {{"--", "-odd.cel"}, 1, "rasterview: -odd.cel: cannot be read\n"},
      {{"--sprite", "0", "odd.cel"},
       1,
       "rasterview: odd.cel: is not a sprite set; --sprite is for an RSD file\n"},
      {{"--sprite", "2", "two.rsd"},
       1,
       "rasterview: two.rsd: has no sprite 2: it holds 2, counted from 0\n"},
      {{"--sprite", "-1", "two.rsd"}, 2, kUsage},
      {{"--sprite", "1x", "two.rsd"}, 2, kUsage},
      {{"two.rsd", "--sprite"}, 2, kUsage},
      {{"--still", "--screenshot", "no/such/folder/s.png", "odd.cel"},
       1,
       "rasterview: no/such/folder/s.png: the screenshot could not be written\n"},
  };
  for (const auto& c : cases) {
    testsupport::RunOptions options;
    options.cwd = dir.path();
    options.capture_stderr = true;
    const testsupport::RunResult r = testsupport::run_tool(RASTERVIEW, c.args, options);
    EXPECT_TRUE(r.exited) << r;
    EXPECT_EQ(r.status, c.status) << r;
    const std::string want = c.message;
    // A message that ends in a space is only the beginning of what is expected: the tool must add
    // a reason of more than 10 characters. The others end in a newline or are the usage, and must
    // match exactly.
    if (want.back() == ' ') {
      EXPECT_TRUE(r.err.starts_with(want) && r.err.size() > want.size() + 10) << r.err;
    } else {
      EXPECT_EQ(r.err, want);
    }
  }
}

TEST_F(RasterviewTest, NeitherAFifoNorAnEndlessDeviceKeepsItWaiting) {
  // Nobody opens the other end of this FIFO, and an ordinary blocking open for reading would wait
  // for a writer for ever. The tool is expected to treat it like an empty file.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"fifo", "rasterview: fifo: " + formats::identify({}).message() + "\n"},
      {"/dev/zero", "rasterview: /dev/zero: is larger than any file the viewer shows\n"},
  };
  for (const auto& c : cases) {
    testsupport::RunOptions options;
    options.cwd = dir.path();
    options.capture_stderr = true;
    // Bounds a run that hangs, so that it is reported as a failure instead of stopping the whole
    // test program.
    options.timeout_seconds = 60;
    const testsupport::RunResult r = testsupport::run_tool(RASTERVIEW, {c.file}, options);
    EXPECT_TRUE(r.exited && r.status == 1) << r;
    EXPECT_EQ(r.err, c.message);
  }
}

TEST_F(RasterviewTest, HeadlessWithoutAScriptItEndsSayingWhy) {
  testsupport::write_bytes(dir / "odd.cel",
                           testsupport::cel_bytes(3, 2, test_palette(), Bytes(6, 1)));
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.capture_stderr = true;
  const testsupport::RunResult r = testsupport::run_tool(RASTERVIEW, {"odd.cel"}, options);
  // Status 3 sets a run that has no way to end apart from a refused file, 1, and a wrong command
  // line or script, 2.
  EXPECT_TRUE(r.exited && r.status == 3) << r;
  // Only the start of the message is looked for, since it goes on with a frame number.
  EXPECT_NE(r.err.find("pcemu: the program still runs at frame"), std::string::npos) << r;
}

}  // namespace

namespace {

TEST(InputSettings, AScriptThatCannotBeUsedEndsTheRunAtOnce) {
  testsupport::TempDir dir;
  testsupport::write_bytes(dir / "odd.cel",
                           testsupport::cel_bytes(3, 2, test_palette(), Bytes(6, 1)));
  const std::string bad = "1 key esc\n2 press thumb\n";
  testsupport::write_bytes(dir / "bad.txt", Bytes(bad.begin(), bad.end()));
  const struct {
    const char* setting;
    const char* message;
  } cases[] = {
      {"PCEMU_INPUT=missing.txt", "pcemu: input script missing.txt: cannot be read\n"},
      {"PCEMU_INPUT=bad.txt",
       "pcemu: input script bad.txt: line 2: a button is left, right or middle, not \"thumb\"\n"},
  };
  for (const auto& c : cases) {
    testsupport::RunOptions options;
    options.cwd = dir.path();
    // One setting a case, with the script's name relative to the working directory; the message
    // must repeat the name as it was given.
    options.environment = {c.setting};
    options.capture_stderr = true;
    const testsupport::RunResult r = testsupport::run_tool(RASTERVIEW, {"odd.cel"}, options);
    EXPECT_TRUE(r.exited && r.status == 2) << r;
    EXPECT_EQ(r.err, c.message);
  }
}

}  // namespace
