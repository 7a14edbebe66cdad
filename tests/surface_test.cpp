// The game layer on surfaces of any size: every routine on a surface smaller
// than the frame gives the frame's pixels cropped to it and stores nothing in
// the bytes between its rows; the walks of lines and curves are the
// library's own; pieces wider than the row buffer come out whole on a wide
// surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "rasterlib/game.h"
#include "rasterlib/rasterlib.h"

namespace {

namespace game = rasterlib::game;
using game::Colour0;
using game::Flip;
using game::Surface;

// Draws the same shapes on differently sized byte buffers and compares the results. Canvas owns
// the pixels and hands the routines a Surface that points into them, while calls() supplies named
// drawings that can be replayed on any surface. The tests compare a small canvas with a
// frame-sized one, the raw frame pointer forms with the surface forms, and the game layer with the
// library's own lines and curves. The rest pin down tall, wide and empty surfaces by exact pixels
// worked out by hand.
constexpr int kW = rasterlib::kWidth;
constexpr int kH = rasterlib::kHeight;
// Both fill values must differ from every colour the calls draw, or a stray write could go unseen.
// The calls use plain colours up to 19, and test_block(9, 7) yields neither 0x5A (90) nor 0xE7
// (231).
constexpr std::uint8_t kBackground = 0x5A;
constexpr std::uint8_t kPadding = 0xE7;

// A surface with `pad` bytes after every row, and a guard row after the last.
struct Canvas {
  // One row takes width + pad bytes; the guard row is not counted in height.
  int width, height, pad;
  std::vector<std::uint8_t> bytes;

  // Everything starts as padding, then only the first w bytes of the h real rows become
  // background. For 37 by 23 with 5 bytes of padding that is 24 rows of 42 bytes, with the guard
  // row starting at byte 966.
  Canvas(int w, int h, int p = 0)
      : width(w), height(h), pad(p), bytes(static_cast<std::size_t>((w + p) * (h + 1)), kPadding) {
    for (int y = 0; y < h; ++y) std::fill_n(bytes.begin() + y * (w + p), w, kBackground);
  }
  // The surface borrows the vector's storage, so it is valid only while the canvas lives and bytes
  // is not resized.
  Surface surface() { return {bytes.data(), width, height, width + pad}; }
  // There is no range check: the caller keeps x below width and y below height, otherwise this
  // reads padding or the guard row.
  std::uint8_t at(int x, int y) const {
    return bytes[static_cast<std::size_t>(y * (width + pad) + x)];
  }
  bool padding_intact() const {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const int column = static_cast<int>(i % static_cast<std::size_t>(width + pad));
      // The column test finds the bytes between rows, and the index test finds the guard row,
      // whose columns would otherwise count as pixels.
      const bool inside = column < width && static_cast<int>(i) < (width + pad) * height;
      if (!inside && bytes[i] != kPadding) return false;
    }
    return true;
  }
};

// A 0 on every third diagonal makes opaque and transparent copies differ. The other pixels lie in
// 1-250, so they are never 0 by accident: (1, 0) gives 8 and (0, 1) gives 32.
std::vector<std::uint8_t> test_block(int width, int height) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(width * height));
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      b[static_cast<std::size_t>(j * width + i)] =
          (i + j) % 3 == 0 ? 0 : static_cast<std::uint8_t>(1 + (j * 31 + i * 7) % 250);
    }
  }
  return b;
}

struct Call {
  std::string what;
  std::function<void(const Surface&)> draw;
};

// Calls around every edge of the small surfaces below and of the frame.
std::vector<Call> calls(const std::vector<std::uint8_t>& block) {
  // The lambdas keep this bare pointer, so the block must outlive the returned calls and hold at
  // least 9 * 7 bytes.
  const std::uint8_t* b = block.data();
  return {
      {"plot inside", [](const Surface& s) { game::plot(3, 4, 9, s); }},
      {"plot at 36, 22", [](const Surface& s) { game::plot(36, 22, 9, s); }},
      {"hrun across", [](const Surface& s) { game::hrun(-5, 400, 10, 11, s); }},
      {"vrun down", [](const Surface& s) { game::vrun(20, -7, 300, 12, s); }},
      {"fill_box over the corner", [](const Surface& s) { game::fill_box(30, 15, 45, 33, 13, s); }},
      {"outline_box reversed", [](const Surface& s) { game::outline_box(50, 40, -3, 2, 14, s); }},
      {"put over the right edge", [b](const Surface& s) { game::put(32, 2, 9, 7, b, s); }},
      {"put_transparent over the top",
       [b](const Surface& s) { game::put_transparent(5, -3, 9, 7, b, s); }},
      {"put_flipped both",
       [b](const Surface& s) {
         // Covers columns 31-39 and rows 18-24, so a 37 by 23 surface keeps six columns and five
         // rows. Mirroring means the cropped part comes from the start of the source rows, not
         // their end.
         game::put_flipped(31, 18, 9, 7, b, Flip::both, Colour0::opaque, s);
       }},
      {"put_flipped horizontal",
       [b](const Surface& s) {
         game::put_flipped(-4, 10, 9, 7, b, Flip::horizontal, Colour0::transparent, s);
       }},
      {"put_scaled by 3",
       [b](const Surface& s) { game::put_scaled(20, 5, 9, 7, b, 3, Colour0::opaque, s); }},
      {"write_text over the edge", [](const Surface& s) { game::write_text(-3, 18, 7, "Hi!", s); }},
      {"write_text with paper", [](const Surface& s) { game::write_text(28, 1, 7, 1, "ok", s); }},
      {"draw_line steep", [](const Surface& s) { game::draw_line(2, 30, 40, -6, 15, s); }},
      {"draw_line flat far out",
       [](const Surface& s) { game::draw_line(-500, 3, 900, 25, 16, s); }},
      {"draw_circle", [](const Surface& s) { game::draw_circle(30, 12, 25, 17, s); }},
      {"draw_circle small", [](const Surface& s) { game::draw_circle(4, 4, 6, 18, s); }},
      {"draw_ellipse", [](const Surface& s) { game::draw_ellipse(20, 20, 30, 9, 19, s); }},
  };
}

class SurfaceTest : public testing::Test {
 protected:
  // write_text takes its font from the video BIOS.
  void SetUp() override { pc::machine().reset(); }
};

// The frame-sized canvas is the reference: each call is drawn on it and on the smaller one with
// the same coordinates, so the shared pixels must be equal.
TEST_F(SurfaceTest, ASmallSurfaceHoldsTheFramesPixelsCroppedAndNothingBetweenItsRows) {
  const auto block = test_block(9, 7);
  struct Size {
    int width, height, pad;
  };
  // With no padding, a run past the right edge lands in the next row's pixels, where the
  // comparison sees it. The frame-sized entry has rows of kW + 1 bytes, which exposes a routine
  // that steps by kW.
  for (const Size size : {Size{1, 1, 3}, Size{37, 23, 5}, Size{37, 23, 0}, Size{kW, kH, 1}}) {
    for (const Call& call : calls(block)) {
      SCOPED_TRACE(testing::Message() << call.what << " on " << size.width << " x " << size.height
                                      << " with " << size.pad << " bytes between rows");
      // Both canvases are new for each call, so one drawing cannot hide another's pixels.
      Canvas frame(kW, kH);
      call.draw(frame.surface());
      Canvas small(size.width, size.height, size.pad);
      call.draw(small.surface());
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          ASSERT_EQ(small.at(x, y), frame.at(x, y)) << "pixel (" << x << ", " << y << ")";
        }
      }
      ASSERT_TRUE(small.padding_intact());
    }
  }
}

TEST_F(SurfaceTest, TheFrameBufferFormsDrawTheSurfaceFormsPixels) {
  const auto block = test_block(9, 7);
  const std::uint8_t* b = block.data();
  struct Pair {
    const char* what;
    std::function<void(std::uint8_t*)> frame;
    std::function<void(const Surface&)> surface;
  };
  // The pieces hang over the frame's edges, so clipping is compared too: put_scaled makes 36 by 28
  // pixels from (300, 190).
  const Pair pairs[] = {
      {"plot", [](std::uint8_t* fb) { game::plot(319, 199, 9, fb); },
       [](const Surface& s) { game::plot(319, 199, 9, s); }},
      {"outline_box", [](std::uint8_t* fb) { game::outline_box(-5, 190, 400, 20, 11, fb); },
       [](const Surface& s) { game::outline_box(-5, 190, 400, 20, 11, s); }},
      {"put_flipped",
       [b](std::uint8_t* fb) {
         game::put_flipped(315, -2, 9, 7, b, Flip::vertical, Colour0::transparent, fb);
       },
       [b](const Surface& s) {
         game::put_flipped(315, -2, 9, 7, b, Flip::vertical, Colour0::transparent, s);
       }},
      {"put_scaled",
       [b](std::uint8_t* fb) { game::put_scaled(300, 190, 9, 7, b, 4, Colour0::opaque, fb); },
       [b](const Surface& s) { game::put_scaled(300, 190, 9, 7, b, 4, Colour0::opaque, s); }},
      {"write_text", [](std::uint8_t* fb) { game::write_text(300, 196, 7, 1, "edge", fb); },
       [](const Surface& s) { game::write_text(300, 196, 7, 1, "edge", s); }},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.what);
    Canvas frame(kW, kH), surface(kW, kH);
    pair.frame(frame.bytes.data());
    pair.surface(surface.surface());
    // Two forms that both drew nothing would also be equal, so the result must first differ from
    // an untouched canvas.
    EXPECT_NE(frame.bytes, Canvas(kW, kH).bytes);
    EXPECT_EQ(frame.bytes, surface.bytes);
  }
}

TEST_F(SurfaceTest, LinesAndCurvesOnTheFrameAreTheLibrarysOwn) {
  // For lines these are the two ends. For curves, x1 and y1 are the centre, x2 is the circle's
  // radius and the ellipse's horizontal one, and y2 is the ellipse's vertical radius.
  struct Shape {
    int x1, y1, x2, y2;
  };
  // Ends inside, outside, far apart enough for the 16-bit distances to wrap.
  const Shape lines[] = {{0, 0, 319, 199},
                         {319, 0, 0, 199},
                         {-40, 150, 400, -30},
                         {160, -300, 161, 500},
                         {5, 5, 5, 5},
                         {-32768, 100, 32767, 101},
                         {30000, 10, -30000, 190},
                         {100, 32000, 120, -32000}};
  for (const Shape& l : lines) {
    SCOPED_TRACE(testing::Message()
                 << "line " << l.x1 << ", " << l.y1 << " to " << l.x2 << ", " << l.y2);
    std::vector<std::uint8_t> library(rasterlib::kFrameBytes, kBackground);
    rasterlib::line(static_cast<std::int16_t>(l.x1), static_cast<std::int16_t>(l.y1),
                    static_cast<std::int16_t>(l.x2), static_cast<std::int16_t>(l.y2), 3,
                    library.data());
    Canvas surface(kW, kH);
    game::draw_line(static_cast<std::int16_t>(l.x1), static_cast<std::int16_t>(l.y1),
                    static_cast<std::int16_t>(l.x2), static_cast<std::int16_t>(l.y2), 3,
                    surface.surface());
    // The canvas has a guard row that the library's buffer lacks, so only the first kW * kH bytes
    // are compared. For the line from -32768 to 32767, the distance 65535 becomes -1 in 16 bits,
    // and both sides must treat it alike.
    ASSERT_EQ(std::vector<std::uint8_t>(surface.bytes.begin(), surface.bytes.begin() + kW * kH),
              library);
  }
  // Centres and radii whose rows all lie in 0-255, where the library's rows
  // are whole values too.
  const Shape curves[] = {
      {160, 100, 50, 30}, {0, 0, 20, 20}, {300, 190, 60, 10}, {10, 128, 100, 127}};
  for (const Shape& c : curves) {
    SCOPED_TRACE(testing::Message() << "curves about " << c.x1 << ", " << c.y1);
    std::vector<std::uint8_t> library(rasterlib::kFrameBytes, kBackground);
    rasterlib::circle(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                      static_cast<std::int16_t>(c.x2), 4, library.data());
    rasterlib::ellipse(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                       static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2), 5,
                       library.data());
    Canvas surface(kW, kH);
    game::draw_circle(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                      static_cast<std::int16_t>(c.x2), 4, surface.surface());
    // The ellipse must follow the circle as it does on the library's side, because a pixel they
    // share keeps the later colour, 5.
    game::draw_ellipse(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                       static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2), 5,
                       surface.surface());
    ASSERT_EQ(std::vector<std::uint8_t>(surface.bytes.begin(), surface.bytes.begin() + kW * kH),
              library);
  }
}

TEST_F(SurfaceTest, ACircleBelowRow255IsDrawnWhereTheFrameWrapsItsRows) {
  // With 400 rows, both the true rows 290-310 and the wrapped row 34 (290 - 256) exist, so a
  // wrapped pixel would show instead of being clipped.
  Canvas tall(40, 400);
  game::draw_circle(20, 300, 10, 6, tall.surface());
  EXPECT_EQ(tall.at(20, 290), 6);
  EXPECT_EQ(tall.at(20, 310), 6);
  EXPECT_EQ(tall.at(20, 34), kBackground);  // where row 290's low 8 bits would put it
}

// A wide surface: rows of more than the row buffer's 320 pixels, mirrored
// and scaled, and text and copies past column 320.
TEST_F(SurfaceTest, PiecesWiderThanTheFrameComeOutWhole) {
  const int bw = 250, bh = 3;
  const auto block = test_block(bw, bh);
  std::vector<std::uint8_t> mirrored(block.size());
  for (int j = 0; j < bh; ++j) {
    for (int i = 0; i < bw; ++i) {
      // Reverses each row by hand: column 0 takes column 249.
      mirrored[static_cast<std::size_t>(j * bw + i)] =
          block[static_cast<std::size_t>(j * bw + bw - 1 - i)];
    }
  }
  Canvas flipped(700, 20, 2), plain(700, 20, 2);
  game::put_flipped(400, 2, bw, bh, block.data(), Flip::horizontal, Colour0::opaque,
                    flipped.surface());
  // The whole buffers are compared, padding included. The flipped copy is opaque because the plain
  // one writes the block's zeros as well.
  game::put(400, 2, bw, bh, mirrored.data(), plain.surface());
  EXPECT_EQ(flipped.bytes, plain.bytes);

  Canvas scaled(1400, 10, 1);
  game::put_scaled(-10, 0, bw, bh, block.data(), 3, Colour0::opaque, scaled.surface());
  // The piece spans x from -10 to 739, and row 4 comes from source row 4 / 3 = 1. Pixel 0 shows
  // source column 10 / 3 = 3, and pixel 739 shows 749 / 3 = 249, the last one.
  for (int x = 0; x < 740; ++x) {
    ASSERT_EQ(scaled.at(x, 4), block[static_cast<std::size_t>(bw + (x + 10) / 3)]) << x;
  }
  EXPECT_EQ(scaled.at(740, 4), kBackground);
  EXPECT_TRUE(scaled.padding_intact());

  Canvas words(700, 8);
  game::write_text(600, 0, 9, 1, "abc", words.surface());
  // Three characters of 8 by 8 cover 24 * 8 pixels, because the paper colour fills what the ink
  // leaves. The guard row holds kPadding, so it does not enter the count.
  EXPECT_EQ(std::count(words.bytes.begin(), words.bytes.end(), kBackground), 700 * 8 - 24 * 8);

  Canvas from(700, 4), to(700, 4);
  game::fill_box(500, 0, 699, 3, 8, from.surface());
  game::copy_rect(from.surface(), 350, 1, 350, 2, to.surface(), 0, 0);
  // Target column 149 comes from source column 499, just left of the box, and 150 from 500, its
  // first column. The copy is 350 wide and 2 high, so column 350 and row 2 stay background.
  EXPECT_EQ(to.at(149, 0), kBackground);
  EXPECT_EQ(to.at(150, 0), 8);
  EXPECT_EQ(to.at(349, 1), 8);
  EXPECT_EQ(to.at(350, 0), kBackground);
  EXPECT_EQ(to.at(200, 2), kBackground);
  // Within one surface, overlapping, as if read first.
  game::copy_rect(from.surface(), 400, 0, 300, 4, from.surface(), 450, 1);
  // This pixel was 8 before the copy and now takes the background from (499, 0); its neighbour at
  // 550 takes the box's first column, 500.
  EXPECT_EQ(from.at(549, 1), kBackground);
  EXPECT_EQ(from.at(550, 1), 8);
  EXPECT_EQ(from.at(699, 3), 8);
}

TEST_F(SurfaceTest, SurfacesWithoutPixelsDrawNothing) {
  const auto block = test_block(9, 7);
  std::uint8_t byte = kBackground;
  // One surface each for no pixels, no width, no height and rows of 0 bytes.
  const Surface empties[] = {
      {nullptr, 10, 10, 10}, {&byte, 0, 1, 1}, {&byte, 1, 0, 1}, {&byte, 1, 1, 0}};
  for (const Surface& s : empties) {
    for (const Call& call : calls(block)) call.draw(s);
    // At the origin and unscaled, this piece would cover the first pixel if the surface had one.
    game::put_scaled(0, 0, 9, 7, block.data(), 1, Colour0::opaque, s);
    game::copy_rect(s, 0, 0, 1, 1, s, 0, 0);
    // -1 lies outside the 0-255 range of colours, so it cannot be mistaken for a pixel.
    EXPECT_EQ(game::pixel(0, 0, s), -1);
  }
  // Three of the surfaces point at this byte, so a store to their first pixel would show here.
  EXPECT_EQ(byte, kBackground);
}

}  // namespace
