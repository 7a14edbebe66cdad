// The game layer: puts, shapes, text and copies at int positions on every
// edge and corner, held against pixel models that say for each pixel of the
// frame what it should hold; mirrored and scaled puts against the plain put;
// palette steps; the DAC loaded without a wait.
#include "rasterlib/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pc/font8x8.h"
#include "pc/machine.h"
#include "rasterlib/rasterlib.h"
#include "support/guarded_buffer.h"
#include "support/port_log.h"

namespace {

namespace game = rasterlib::game;
using game::Colour0;
using game::Flip;
using testsupport::GuardedBuffer;

// Row length as well as width: the byte of pixel (px, py) is at py * kW + px in the models and in
// the frames they are compared with.
constexpr int kW = rasterlib::kWidth;
constexpr int kH = rasterlib::kHeight;
// Nonzero, so an opaque zero shows as a change and a transparent one as none. The values
// test_block makes for the sizes used here miss it too, so a drawn pixel can't pass for an
// untouched one.
constexpr std::uint8_t kBackground = 0x5A;

// What a frame should hold: the background, with `pixel` deciding each
// pixel from its coordinates (-1 leaves it).
using PixelRule = std::function<int(long long px, long long py)>;

// Asks the rule about each pixel of the frame in turn and so does no clipping itself. A routine
// that clips wrongly therefore can't share its mistake with the model.
std::vector<std::uint8_t> model(const PixelRule& pixel, std::uint8_t background = kBackground) {
  std::vector<std::uint8_t> frame(rasterlib::kFrameBytes, background);
  for (int py = 0; py < kH; ++py) {
    for (int px = 0; px < kW; ++px) {
      const int v = pixel(px, py);
      // Zero counts as a drawn value and only a negative one leaves the background, which is how
      // opaque and transparent zeros stay apart.
      if (v >= 0) frame[static_cast<std::size_t>(py * kW + px)] = static_cast<std::uint8_t>(v);
    }
  }
  return frame;
}

// A block whose every pixel differs from its neighbours, with zeros in a
// diagonal pattern (including a corner) so that transparency shows.
std::vector<std::uint8_t> test_block(int width, int height) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(width * height));
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      // Adding 1 after the remainder keeps these values in 1 to 250, so zeros occur just on the
      // diagonals where i + j divides by 3. The top row starts 0, 8, 15, 0 and the second row
      // starts 32, 39, 0.
      b[static_cast<std::size_t>(j * width + i)] =
          (i + j) % 3 == 0 ? 0 : static_cast<std::uint8_t>(1 + (j * 31 + i * 7) % 250);
    }
  }
  return b;
}

// The block's pixel at (px, py) when its top-left pixel is at (x, y).
PixelRule block_rule(long long x, long long y, int width, int height,
                     const std::vector<std::uint8_t>& block, Colour0 zero) {
  // The block is held by reference and the rest by value, so the block must outlive the rule.
  // Passing a temporary block would be safe only until the end of the full expression that makes
  // it.
  return [=, &block](long long px, long long py) {
    // Done in long long because x may be INT_MIN, and px - INT_MIN doesn't fit an int.
    const long long i = px - x, j = py - y;
    if (i < 0 || j < 0 || i >= width || j >= height) return -1;
    const int v = block[static_cast<std::size_t>(j * width + i)];
    return zero == Colour0::transparent && v == 0 ? -1 : v;
  };
}

// Positions on one axis for something `size` long in a frame `extent` long:
// wholly out before, each edge cut, inside at both ends, wholly out beyond,
// and far out on both sides.
std::vector<int> positions(int size, int extent) {
  // For size 7 in extent 320, -7 is just out and -6 shows the last column; 313 still fits whole,
  // 314 loses one column and 319 shows only the first. INT_MAX - size is the last position whose
  // far end fits an int; at INT_MAX, adding the size would overflow.
  return {INT_MIN,    INT_MIN + 1, -1000000,   -size - 1,         -size,          -size + 1,
          -1,         0,           1,          extent - size - 1, extent - size,  extent - size + 1,
          extent - 1, extent,      extent + 1, 1000000,           INT_MAX - size, INT_MAX};
}

const char* name(Colour0 zero) {
  return zero == Colour0::transparent ? "transparent" : "opaque";
}

// With 18 positions on each axis and two treatments of zero this makes 648 puts. Block width and
// height differ, so swapping them can't go unnoticed.
TEST(GamePutTest, PutsMatchTheModelAtEveryEdgeAndCorner) {
  const int w = 7, h = 5;
  const auto block = test_block(w, h);
  for (Colour0 zero : {Colour0::opaque, Colour0::transparent}) {
    for (int x : positions(w, kW)) {
      for (int y : positions(h, kH)) {
        // Names the placement in a failure message; without it a failure inside the loops wouldn't
        // say which position caused it.
        SCOPED_TRACE(testing::Message() << name(zero) << " at (" << x << ", " << y << ")");
        GuardedBuffer fb = testsupport::guarded_frame(kBackground);
        if (zero == Colour0::opaque) {
          game::put(x, y, w, h, block.data(), fb.data());
        } else {
          game::put_transparent(x, y, w, h, block.data(), fb.data());
        }
        // ASSERT rather than EXPECT, so the first wrong placement ends the test instead of being
        // followed by hundreds of similar failures.
        ASSERT_TRUE(testsupport::same_bytes(model(block_rule(x, y, w, h, block, zero)), fb.data()));
        // The model covers just the frame's own bytes, so a write before or after them has to be
        // caught by the guards.
        ASSERT_TRUE(fb.guards_intact());
      }
    }
  }
}

TEST(GamePutTest, ASpriteAboveTheTopShowsItsLowerRowsWhereTheExactPutShowsNothing) {
  rasterlib::SPRITE sprite;
  // Must hold before the copy below, which writes 80 bytes through the sprite's pointer.
  ASSERT_EQ(sprite.allocate(10, 8), 1);
  const auto block = test_block(10, 8);
  std::copy(block.begin(), block.end(), sprite.spr);
  GuardedBuffer exact = testsupport::guarded_frame(kBackground);
  // At y = -6 rows 0 to 5 of the 8 lie above the frame. The exact put is expected to leave the
  // whole frame alone, while the game layer's puts below must show block rows 6 and 7 on frame
  // rows 0 and 1.
  sprite.cel_put_sprite(100, -6, exact.data());
  EXPECT_TRUE(
      testsupport::same_bytes(model([](long long, long long) { return -1; }), exact.data()));

  GuardedBuffer fb = testsupport::guarded_frame(kBackground);
  game::put_transparent(100, -6, sprite, fb.data());
  EXPECT_TRUE(testsupport::same_bytes(
      model(block_rule(100, -6, 10, 8, block, Colour0::transparent)), fb.data()));
  GuardedBuffer opaque = testsupport::guarded_frame(kBackground);
  game::put(100, -6, sprite, opaque.data());
  EXPECT_TRUE(testsupport::same_bytes(model(block_rule(100, -6, 10, 8, block, Colour0::opaque)),
                                      opaque.data()));
}

TEST(GamePutTest, EmptyBlocksAndNullPointersDrawNothing) {
  // A real block goes to each call but the null one, and the position is well inside the frame, so
  // the bad size, factor or pointer alone must stop the drawing.
  const auto block = test_block(4, 4);
  const auto untouched = model([](long long, long long) { return -1; });
  GuardedBuffer fb = testsupport::guarded_frame(kBackground);
  game::put(10, 10, 0, 4, block.data(), fb.data());
  game::put(10, 10, 4, -1, block.data(), fb.data());
  game::put(10, 10, 4, 4, nullptr, fb.data());
  game::put_scaled(10, 10, 4, 4, block.data(), 0, Colour0::opaque, fb.data());
  game::put_scaled(10, 10, 4, 4, block.data(), -3, Colour0::opaque, fb.data());
  game::put_flipped(10, 10, -4, 4, block.data(), Flip::both, Colour0::opaque, fb.data());
  // One check serves all six calls because each must leave the frame as it was; a failure here
  // doesn't tell which call drew.
  EXPECT_TRUE(testsupport::same_bytes(untouched, fb.data()));
  EXPECT_TRUE(fb.guards_intact());
}

std::vector<std::uint8_t> flipped(const std::vector<std::uint8_t>& block, int width, int height,
                                  Flip flip) {
  std::vector<std::uint8_t> out(block.size());
  const bool across = flip == Flip::horizontal || flip == Flip::both;
  const bool down = flip == Flip::vertical || flip == Flip::both;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      // In a row of 6, output column 0 reads source column 5 and column 5 reads column 0. Rows
      // work the same way, and with both flips set the two reversals apply independently.
      const int si = across ? width - 1 - i : i, sj = down ? height - 1 - j : j;
      out[static_cast<std::size_t>(j * width + i)] =
          block[static_cast<std::size_t>(sj * width + si)];
    }
  }
  return out;
}

// Serves as the reference for the flipped and scaled puts. It can do so because
// PutsMatchTheModelAtEveryEdgeAndCorner holds these same two calls against the pixel model.
void plain_put(int x, int y, int w, int h, const std::vector<std::uint8_t>& block, Colour0 zero,
               std::uint8_t* fb) {
  if (zero == Colour0::transparent) {
    game::put_transparent(x, y, w, h, block.data(), fb);
  } else {
    game::put(x, y, w, h, block.data(), fb);
  }
}

TEST(GamePutTest, AFlippedPutIsThePlainPutOfTheFlippedBlock) {
  const int w = 6, h = 4;
  const auto block = test_block(w, h);
  for (Flip flip : {Flip::none, Flip::horizontal, Flip::vertical, Flip::both}) {
    // The mirroring is done on the block before any clipping. A flipped put that clips first and
    // mirrors the remainder would show the wrong columns at an edge, and differ from this.
    const auto mirrored = flipped(block, w, h, flip);
    for (Colour0 zero : {Colour0::opaque, Colour0::transparent}) {
      for (int x : positions(w, kW)) {
        for (int y : positions(h, kH)) {
          SCOPED_TRACE(testing::Message() << "flip " << static_cast<int>(flip) << ", " << name(zero)
                                          << " at (" << x << ", " << y << ")");
          GuardedBuffer expected = testsupport::guarded_frame(kBackground);
          plain_put(x, y, w, h, mirrored, zero, expected.data());
          GuardedBuffer fb = testsupport::guarded_frame(kBackground);
          game::put_flipped(x, y, w, h, block.data(), flip, zero, fb.data());
          ASSERT_TRUE(testsupport::same_bytes(expected.contents(), fb.data()));
          ASSERT_TRUE(fb.guards_intact());
        }
      }
    }
  }
}

std::vector<std::uint8_t> enlarged(const std::vector<std::uint8_t>& block, int width, int height,
                                   int k) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width * k * height * k));
  for (int j = 0; j < height * k; ++j) {
    for (int i = 0; i < width * k; ++i) {
      // Integer division repeats each source pixel k times across and down. With width 5 and k = 3
      // the rows are 15 long, and output columns 6, 7 and 8 all read source column 2.
      out[static_cast<std::size_t>(j * width * k + i)] =
          block[static_cast<std::size_t>(j / k * width + i / k)];
    }
  }
  return out;
}

TEST(GamePutTest, AScaledPutIsThePlainPutOfTheBlockWithEachPixelAsquare) {
  const int w = 5, h = 3;
  const auto block = test_block(w, h);
  // Factor 1 must give the plain put itself. Factor 7 makes a 35 x 21 block, so an edge can cut
  // through the middle of one enlarged pixel.
  for (int k : {1, 2, 3, 7}) {
    const auto big = enlarged(block, w, h, k);
    for (Colour0 zero : {Colour0::opaque, Colour0::transparent}) {
      // Positions are taken from the enlarged size, so that the cuts fall on the edges of what is
      // drawn rather than on those of the source block.
      for (int x : positions(w * k, kW)) {
        for (int y : positions(h * k, kH)) {
          SCOPED_TRACE(testing::Message()
                       << "factor " << k << ", " << name(zero) << " at (" << x << ", " << y << ")");
          GuardedBuffer expected = testsupport::guarded_frame(kBackground);
          plain_put(x, y, w * k, h * k, big, zero, expected.data());
          GuardedBuffer fb = testsupport::guarded_frame(kBackground);
          game::put_scaled(x, y, w, h, block.data(), k, zero, fb.data());
          ASSERT_TRUE(testsupport::same_bytes(expected.contents(), fb.data()));
          ASSERT_TRUE(fb.guards_intact());
        }
      }
    }
  }
}

TEST(GamePutTest, AScaledPutLargerThanAnIntReachesTheFrameFromFarOutside) {
  // 3 x 2 pixels, each a square of a billion: the scaled block spans more
  // than an int, and the frame sees the pixels under it.
  const std::vector<std::uint8_t> block = {1, 2, 3, 4, 5, 6};
  struct Case {
    int x, y;
  };
  // Two squares still fit an int at 2,000,000,000, but three make 3,000,000,000, past INT_MAX.
  const int k = 1000000000;
  // The first case puts a seam at column 10 and another at row 100, so pixels 1, 2, 4 and 5 all
  // show. The second shows 5 left of column 5 and 6 from there on. In the third, column index 2 is
  // inside the block but row index 2 is past its two rows, so nothing is drawn.
  for (const Case& c :
       {Case{-k + 10, -k + 100}, Case{-2 * k + 5, -k - 50}, Case{INT_MIN, INT_MIN}}) {
    SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.y << ")");
    GuardedBuffer fb = testsupport::guarded_frame(kBackground);
    game::put_scaled(c.x, c.y, 3, 2, block.data(), k, Colour0::opaque, fb.data());
    const auto expected = model([&](long long px, long long py) {
      // Both coordinates are negative in all three cases, so the differences are positive and the
      // division rounds down. That is why only the upper bounds need a test here; a case with a
      // positive position would need the lower ones as well.
      const long long i = (px - c.x) / k, j = (py - c.y) / k;
      return i < 3 && j < 2 ? block[static_cast<std::size_t>(j * 3 + i)] : -1;
    });
    EXPECT_TRUE(testsupport::same_bytes(expected, fb.data()));
    EXPECT_TRUE(fb.guards_intact());
  }
}

// ------------------------------------------------------------------ shapes

struct Rect {
  // Two opposite corners, both included in the shape and in either order.
  int x1, y1, x2, y2;
};

// Corners against the frame's edges: both orders, degenerate, corners out on
// each side, spanning the whole int range.
std::vector<Rect> rects() {
  std::vector<Rect> r;
  // Crossed with the second corners below, these give 2376 rectangles. Pairs such as 400 with 10
  // come in reversed order, and 0 with 0 or 319 with 319 make a box one pixel wide.
  const int xs[] = {INT_MIN, -1000, -5, -1, 0, 3, 318, 319, 320, 400, INT_MAX};
  const int ys[] = {INT_MIN, -5, -1, 0, 7, 199, 200, 260, INT_MAX};
  for (int x1 : xs) {
    for (int x2 : {-1, 0, 10, 319, 320, INT_MAX}) {
      for (int y1 : ys) {
        for (int y2 : {-1, 0, 199, 200}) r.push_back({x1, y1, x2, y2});
      }
    }
  }
  return r;
}

TEST(GameShapeTest, BoxesAndRunsMatchTheModelForCornersAnywhere) {
  for (const Rect& r : rects()) {
    SCOPED_TRACE(testing::Message()
                 << "(" << r.x1 << ", " << r.y1 << ") - (" << r.x2 << ", " << r.y2 << ")");
    // Sorted once here, so that the models below treat reversed corners like ordered ones.
    const long long left = std::min(r.x1, r.x2), right = std::max(r.x1, r.x2);
    const long long top = std::min(r.y1, r.y2), bottom = std::max(r.y1, r.y2);
    // Drawn pixels are expected to hold 0xC3, the low byte of 0x1C3.
    const int colour = 0x1C3;  // low 8 bits count
    auto inside = [=](long long px, long long py) {
      return px >= left && px <= right && py >= top && py <= bottom;
    };
    GuardedBuffer fb = testsupport::guarded_frame(kBackground);
    game::fill_box(r.x1, r.y1, r.x2, r.y2, colour, fb.data());
    ASSERT_TRUE(testsupport::same_bytes(
        model([&](long long px, long long py) { return inside(px, py) ? 0xC3 : -1; }), fb.data()));

    // A new frame for each shape; over the filled box, pixels missing from the outline would
    // already hold the colour.
    fb = testsupport::guarded_frame(kBackground);
    game::outline_box(r.x1, r.y1, r.x2, r.y2, colour, fb.data());
    ASSERT_TRUE(testsupport::same_bytes(model([&](long long px, long long py) {
                                          // Edges are compared with the unclipped corners. A box
                                          // from x = -5 to 10 therefore has no left side in the
                                          // frame, and drawing one at column 0 would be a failure.
                                          // The test for inside is still needed, since px == left
                                          // alone holds for a whole column.
                                          const bool edge = px == left || px == right ||
                                                            py == top || py == bottom;
                                          return inside(px, py) && edge ? 0xC3 : -1;
                                        }),
                                        fb.data()));

    fb = testsupport::guarded_frame(kBackground);
    // The row comes last here, after both ends, while vrun takes its column first.
    game::hrun(r.x1, r.x2, r.y1, colour, fb.data());
    ASSERT_TRUE(testsupport::same_bytes(model([&](long long px, long long py) {
                                          return py == r.y1 && px >= left && px <= right ? 0xC3
                                                                                         : -1;
                                        }),
                                        fb.data()));

    fb = testsupport::guarded_frame(kBackground);
    game::vrun(r.x1, r.y1, r.y2, colour, fb.data());
    ASSERT_TRUE(testsupport::same_bytes(model([&](long long px, long long py) {
                                          return px == r.x1 && py >= top && py <= bottom ? 0xC3
                                                                                         : -1;
                                        }),
                                        fb.data()));

    fb = testsupport::guarded_frame(kBackground);
    game::plot(r.x1, r.y1, colour, fb.data());
    ASSERT_TRUE(testsupport::same_bytes(
        model([&](long long px, long long py) { return px == r.x1 && py == r.y1 ? 0xC3 : -1; }),
        fb.data()));
    ASSERT_TRUE(fb.guards_intact());
  }
}

TEST(GameShapeTest, RowsAboveTheTopAreClippedWhereTheExactRoutinesWrapOrDrop) {
  // The exact box above the top draws only its bottom row; the game layer's
  // draws the part inside, and a row of 260 is outside rather than row 4.
  GuardedBuffer exact = testsupport::guarded_frame(kBackground);
  rasterlib::box(0, -5, 10, 5, 9, exact.data());
  GuardedBuffer fb = testsupport::guarded_frame(kBackground);
  game::outline_box(0, -5, 10, 5, 9, fb.data());
  // Guards the contrast itself: if the two routines drew the same, the case would no longer show a
  // difference between the layers.
  EXPECT_FALSE(testsupport::same_bytes(exact.contents(), fb.data()));
  // Both sides must reach from row 0 to the bottom at row 5, though the box begins at -5.
  for (int y = 0; y <= 5; ++y) {
    EXPECT_EQ(fb.data()[y * kW], 9) << "row " << y;
    EXPECT_EQ(fb.data()[y * kW + 10], 9) << "row " << y;
  }
  fb = testsupport::guarded_frame(kBackground);
  // Kept to 8 bits, 260 would become 260 - 256 = 4, so a routine that narrows its row would draw a
  // line near the top.
  game::hrun(0, 319, 260, 9, fb.data());
  game::fill_box(0, 260, 319, 270, 9, fb.data());
  EXPECT_TRUE(testsupport::same_bytes(model([](long long, long long) { return -1; }), fb.data()));
}

// --------------------------------------------------------------------- text

class GameTextTest : public ::testing::Test {
 protected:
  // The emulated machine is shared by the whole program, so it is reset on both sides of each test
  // to keep state from passing between them.
  void SetUp() override { pc::machine().reset(); }
  void TearDown() override { pc::machine().reset(); }
};

// The string's pixel at (px, py): ink where its character's glyph is set,
// paper (or nothing, when paper < 0) elsewhere in the character's cell.
PixelRule text_rule(long long x, long long y, const std::string& s, int ink, int paper) {
  // Captures the string by value, so unlike block_rule the result doesn't depend on the caller's
  // copy.
  return [=](long long px, long long py) {
    const long long col = px - x, row = py - y;
    // The sign is tested before the division because -1 / 8 is 0 in C++, which would put the pixel
    // left of the text into its first character.
    if (col < 0 || row < 0 || row >= 8 || col / 8 >= static_cast<long long>(s.size())) return -1;
    // Without the cast to unsigned, 0xDB would be negative where char is signed and would index
    // before the font table.
    const auto c = static_cast<std::uint8_t>(s[static_cast<std::size_t>(col / 8)]);
    // Eight bytes a character, one a row, with the leftmost pixel in the top bit. For column 3 of
    // a cell the shift brings bit 4 up to 0x80.
    const bool set = (pc::kFont8x8[static_cast<std::size_t>(c * 8 + row)] << (col % 8)) & 0x80;
    return set ? ink : paper;
  };
}

TEST_F(GameTextTest, TextWithAndWithoutPaperMatchesTheFontAtEveryEdge) {
  // The hex escape ends at the underscore because that isn't a hex digit; a letter from a to f
  // placed there would be taken into the escape. The string is 6 characters, 48 pixels wide.
  const std::string s = "Aj\xDB_ g";  // a full block and a blank among them
  const int width = static_cast<int>(s.size()) * 8;
  // Paper 0 must be painted as colour 0, not treated as see-through; only -1 selects the call
  // without paper.
  for (int paper : {-1, 0, 0x42}) {
    for (int x : positions(width, kW)) {
      for (int y : positions(8, kH)) {
        SCOPED_TRACE(testing::Message() << "paper " << paper << " at (" << x << ", " << y << ")");
        GuardedBuffer fb = testsupport::guarded_frame(kBackground);
        if (paper < 0) {
          game::write_text(x, y, 0x10F, s.c_str(), fb.data());
        } else {
          game::write_text(x, y, 0x10F, paper, s.c_str(), fb.data());
        }
        // The ink was passed as 0x10F and is expected as 0x0F, its low byte.
        ASSERT_TRUE(testsupport::same_bytes(model(text_rule(x, y, s, 0x0F, paper)), fb.data()));
        ASSERT_TRUE(fb.guards_intact());
      }
    }
  }
}

TEST_F(GameTextTest, InkOnlyTextDrawsWhatTheExactTextDrawsInsideTheFrame) {
  const char* s = "Score 0042";
  // The text is 80 pixels wide. At -12 its first character is out and the second is cut in half,
  // and at 250 it runs 10 pixels past the right edge. The rows stay from 0 to 192, where all 8
  // lines fit, since the two layers are compared just there.
  for (int x : {-12, 0, 5, 250}) {
    for (int y : {0, 96, 192}) {
      GuardedBuffer exact = testsupport::guarded_frame(kBackground);
      rasterlib::text(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 7, s,
                      exact.data());
      GuardedBuffer fb = testsupport::guarded_frame(kBackground);
      game::write_text(x, y, 7, s, fb.data());
      EXPECT_TRUE(testsupport::same_bytes(exact.contents(), fb.data())) << x << ", " << y;
    }
  }
}

// ------------------------------------------------------- between frame buffers

// A frame whose every byte depends on its position.
GuardedBuffer patterned_frame() {
  GuardedBuffer fb = testsupport::guarded_frame(0);
  for (int i = 0; i < rasterlib::kFrameBytes; ++i) {
    // A step of one column changes the value by 13, and one row by 71 (320 * 13 + 7, modulo 256),
    // so a copy off by one either way shows. Zeros occur as well, starting with byte 0, which the
    // transparent copies need.
    fb.data()[i] = static_cast<std::uint8_t>((i * 13 + i / kW * 7) % 256);
  }
  return fb;
}

PixelRule copy_rule(const std::vector<std::uint8_t>& source, long long sx, long long sy, int w,
                    int h, long long dx, long long dy, Colour0 zero) {
  return [=, &source](long long px, long long py) {
    const long long i = px - dx, j = py - dy;
    if (i < 0 || j < 0 || i >= w || j >= h) return -1;
    const long long qx = sx + i, qy = sy + j;
    // A pixel whose source is outside the frame leaves the destination alone rather than writing
    // zero. Copying from (-4, -3), the first four columns and three rows draw nothing, and source
    // pixel (0, 0) lands at (dx + 4, dy + 3).
    if (qx < 0 || qy < 0 || qx >= kW || qy >= kH) return -1;
    const int v = source[static_cast<std::size_t>(qy * kW + qx)];
    return zero == Colour0::transparent && v == 0 ? -1 : v;
  };
}

TEST(GameCopyTest, RectanglesMoveBetweenBuffersClippedOnBothSides) {
  const GuardedBuffer src = patterned_frame();
  const auto source = src.contents();
  const int w = 9, h = 6;
  // Of the 9 x 6 rectangle, (315, 197) leaves 5 x 3 pixels to read. From (-9, 50), (100, 200) and
  // (INT_MIN, 0) there are none, so the destination must stay untouched wherever it is.
  const int src_places[][2] = {{0, 0}, {-4, -3}, {315, 197}, {-9, 50}, {100, 200}, {INT_MIN, 0}};
  for (Colour0 zero : {Colour0::opaque, Colour0::transparent}) {
    for (const auto& s : src_places) {
      for (int dx : positions(w, kW)) {
        for (int dy : {INT_MIN, -6, -2, 0, 100, 195, 199, 200, INT_MAX}) {
          SCOPED_TRACE(testing::Message() << name(zero) << " from (" << s[0] << ", " << s[1]
                                          << ") to (" << dx << ", " << dy << ")");
          GuardedBuffer dst = testsupport::guarded_frame(kBackground);
          game::copy_rect(src.data(), s[0], s[1], w, h, dst.data(), dx, dy, zero);
          ASSERT_TRUE(testsupport::same_bytes(
              model(copy_rule(source, s[0], s[1], w, h, dx, dy, zero)), dst.data()));
          ASSERT_TRUE(dst.guards_intact());
          // The source buffer must come through unchanged as well.
          ASSERT_TRUE(testsupport::same_bytes(source, src.data()));
        }
      }
    }
  }
}

TEST(GameCopyTest, OverlappingRectanglesInOneBufferMoveAsIfReadFirst) {
  struct Case {
    int sx, sy, w, h, dx, dy;
  };
  // Moves towards higher addresses need copying from the end and moves towards lower ones from the
  // start, or pixels are overwritten before they are read. The last case looks like a move from
  // (-5, -5) to (0, 0), but after clipping it takes 35 x 35 pixels from (0, 0) to (5, 5).
  const Case cases[] = {{10, 10, 50, 40, 13, 12},   {10, 10, 50, 40, 7, 8}, {0, 0, 320, 200, 1, 0},
                        {0, 0, 320, 200, -1, 0},    {0, 0, 320, 200, 0, 1}, {0, 0, 320, 200, 0, -1},
                        {100, 50, 80, 80, 100, 52}, {-5, -5, 40, 40, 0, 0}};
  for (Colour0 zero : {Colour0::opaque, Colour0::transparent}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << name(zero) << " (" << c.sx << ", " << c.sy << ") to ("
                                      << c.dx << ", " << c.dy << ")");
      GuardedBuffer fb = patterned_frame();
      // The rule reads from this copy, taken before the move, so the expected pixels can't depend
      // on the order in which copy_rect works.
      const auto before = fb.contents();
      game::copy_rect(fb.data(), c.sx, c.sy, c.w, c.h, fb.data(), c.dx, c.dy, zero);
      // Pixels outside the destination keep the old picture rather than a single background value,
      // which is why model() isn't used here.
      std::vector<std::uint8_t> expected = before;
      const auto rule = copy_rule(before, c.sx, c.sy, c.w, c.h, c.dx, c.dy, zero);
      for (int i = 0; i < rasterlib::kFrameBytes; ++i) {
        const int v = rule(i % kW, i / kW);
        if (v >= 0) expected[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
      }
      ASSERT_TRUE(testsupport::same_bytes(expected, fb.data()));
      ASSERT_TRUE(fb.guards_intact());
    }
  }
}

// ----------------------------------------------------------------- palettes

std::vector<std::uint8_t> levels(int seed) {
  std::vector<std::uint8_t> p(pc::kDacBytes);
  for (std::size_t i = 0; i < p.size(); ++i) {
    // The remainder keeps each level in 0 to 63, the range of a 6-bit DAC register. Different
    // seeds give palettes in which some levels rise and others fall between the two.
    p[i] = static_cast<std::uint8_t>((i * static_cast<std::size_t>(seed) + i / 3) % 64);
  }
  return p;
}

TEST(GameFadeTest, StepsRunFromOnePaletteToTheOtherRoundedAndHeldAtTheEnds) {
  const auto from = levels(37), to = levels(11);
  // With 1000 steps there are far more steps than levels, so neighbouring steps may be equal; the
  // check on direction allows for that.
  for (int n : {1, 2, 5, 16, 64, 1000}) {
    SCOPED_TRACE(testing::Message() << n << " steps");
    std::vector<std::uint8_t> previous = from;
    // Runs two steps past each end, where the result must stay at the end palette.
    for (int k = -2; k <= n + 2; ++k) {
      // 0xEE is above any level, so a byte that fade leaves unwritten can't be mistaken for a
      // result.
      GuardedBuffer out(pc::kDacBytes, 0xEE);
      game::fade(from.data(), to.data(), k, n, out.data());
      ASSERT_TRUE(out.guards_intact());
      const auto step = out.contents();
      if (k <= 0) {
        ASSERT_EQ(step, from) << "step " << k;
      }
      if (k >= n) {
        ASSERT_EQ(step, to) << "step " << k;
      }
      for (std::size_t i = 0; i < step.size(); ++i) {
        const int a = from[i], b = to[i], v = step[i];
        // The nearest level to the exact weighted mean, halves rounded up.
        const int kk = std::clamp(k, 0, n);
        // Adding n / 2 before dividing rounds to nearest. From 10 to 11 at step 3 of 5 the exact
        // value is 10.6, and (20 + 33 + 2) / 5 gives 11.
        ASSERT_EQ(v, (a * (n - kk) + b * kk + n / 2) / n) << "step " << k << ", byte " << i;
        // Each step moves towards `to` and never past it.
        ASSERT_TRUE(a <= b ? (v >= previous[i] && v <= b) : (v <= previous[i] && v >= b));
      }
      previous = step;
    }
  }
}

TEST(GameFadeTest, HalfwayIsTheMeanAndBlackIsAllZerosAndOutMayBeAnInput) {
  const std::vector<std::uint8_t> from(pc::kDacBytes, 63), to(pc::kDacBytes, 1);
  std::vector<std::uint8_t> out(pc::kDacBytes);
  game::fade(from.data(), to.data(), 1, 2, out.data());
  EXPECT_EQ(out, std::vector<std::uint8_t>(pc::kDacBytes, 32));
  game::fade_to_black(from.data(), 3, 3, out.data());
  EXPECT_EQ(out, std::vector<std::uint8_t>(pc::kDacBytes, 0));
  game::fade_to_black(from.data(), 1, 4, out.data());
  EXPECT_EQ(out, std::vector<std::uint8_t>(pc::kDacBytes, 47));  // 63 * 3 / 4 = 47.25
  // A fade of no steps has nothing to divide by; it must give the target palette.
  game::fade(from.data(), to.data(), 5, 0, out.data());
  EXPECT_EQ(out, to);

  std::vector<std::uint8_t> in_place = levels(37);
  const auto target = levels(11);
  std::vector<std::uint8_t> expected(pc::kDacBytes);
  // The separate result has to be made first, since the next call overwrites its own input.
  game::fade(in_place.data(), target.data(), 3, 7, expected.data());
  game::fade(in_place.data(), target.data(), 3, 7, in_place.data());
  EXPECT_EQ(in_place, expected);
}

class GamePaletteTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::machine().reset(); }
  void TearDown() override { pc::machine().reset(); }
  pc::Machine& m = pc::machine();
};

TEST_F(GamePaletteTest, SetPaletteLoadsEveryRegisterWithoutReadingTheRetraceStatus) {
  for (pc::CpuGeneration gen : {pc::CpuGeneration::i80386, pc::CpuGeneration::i80286,
                                pc::CpuGeneration::i80186, pc::CpuGeneration::i8086}) {
    SCOPED_TRACE(testing::Message() << "generation " << static_cast<int>(gen));
    // Reset for each generation, so a palette loaded in the previous round can't satisfy the
    // comparison.
    m.reset();
    rasterlib::on();
    m.cpu().set_generation(gen);
    GuardedBuffer palette(pc::kDacBytes);
    const auto wanted = levels(29);
    std::copy(wanted.begin(), wanted.end(), palette.data());
    // Logging starts after on(), so the port accesses of that call stay out of the checks below,
    // which expect the first entry to be the DAC index.
    testsupport::PortLog log(m);
    game::set_palette(palette.data());
    EXPECT_TRUE(palette.guards_intact());
    EXPECT_TRUE(std::equal(wanted.begin(), wanted.end(), m.vga().dac().begin()));
    // Must hold for each generation, including those where the load itself runs with interrupts
    // off.
    EXPECT_TRUE(m.cpu().interrupts_enabled());
    EXPECT_TRUE(std::none_of(log.accesses.begin(), log.accesses.end(),
                             [](const auto& a) { return a.port == pc::kPortInputStatus1; }));
    // Index 0 first, then the 768 bytes in order; REP OUTSB with interrupts
    // off where the processor has it, as pal_set loads them.
    const auto& acc = log.accesses;
    // An ASSERT, because front() on an empty log would be undefined.
    ASSERT_FALSE(acc.empty());
    EXPECT_EQ(acc.front().port, pc::kPortDacWriteIndex);
    EXPECT_EQ(acc.front().value, 0);
    std::vector<std::uint8_t> data;
    // Relies on the generations being ordered from older to newer. The 80286 and 80386 are
    // expected to send the data with interrupts off, the 80186 and 8086 with them on.
    const bool direct = gen >= pc::CpuGeneration::i80286;
    for (const auto& a : acc) {
      if (a.write && a.port == pc::kPortDacData) {
        data.push_back(a.value);
        EXPECT_EQ(a.interrupts_enabled, !direct) << "data byte " << data.size();
      }
    }
    // Compares the sequence of writes, which the DAC contents alone wouldn't prove: extra or
    // repeated data bytes would show here.
    EXPECT_EQ(data, wanted);
  }
}

}  // namespace
