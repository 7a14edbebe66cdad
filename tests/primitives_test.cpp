// Pixels, runs, filled rectangles, whole-frame copies, clear and RFP: what
// lands in the frame buffer, and that nothing outside it is touched whatever
// the arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/machine.h"
#include "pc/vga_hardware.h"
#include "rasterlib/rasterlib.h"
#include "support/guarded_buffer.h"

namespace {

using namespace rasterlib;
using namespace testsupport;

// Differs from kStored, so a pixel that was missed and a pixel stored by mistake both show up in
// the comparison with frame_with.
constexpr std::uint8_t kBackground = 0x11;
// Only the low 8 bits of a colour count.
constexpr std::int16_t kColour = 0x1C7;
// The byte expected in memory for kColour: 0x1C7 & 0xFF = 0xC7.
constexpr std::uint8_t kStored = 0xC7;

// Inclusive pixel rectangle that a draw is expected to fill.
struct Box {
  // All four bounds belong to the box, in frame coordinates after clipping: {2, 10, 5, 10} is four
  // pixels of row 10.
  int x0, y0, x1, y1;
};
// Both upper bounds lie below the lower ones, so the loops of frame_with never run and the
// expected frame is plain background.
constexpr Box kNothing{0, 0, -1, -1};

// Builds the whole expected frame, not just the drawn part, so that one comparison covers the
// filled pixels and those that must stay as they were.
std::vector<std::uint8_t> frame_with(Box b) {
  std::vector<std::uint8_t> f(kFrameBytes, kBackground);
  for (int y = b.y0; y <= b.y1; ++y) {
    // There is no clipping here: a box must lie within columns 0..319 and rows 0..199. The last
    // pixel (319, 199) is at 199 * 320 + 319 = 63999, the frame's last byte.
    for (int x = b.x0; x <= b.x1; ++x) f[y * kWidth + x] = kStored;
  }
  return f;
}

// One call and the pixels it must fill. The call is a plain function pointer, so its lambda cannot
// capture anything and gets the buffer as its argument.
struct DrawCase {
  const char* what;
  void (*draw)(std::uint8_t* fb);
  Box fills;
};

// Expected boxes are worked out by hand from the low bytes. In "vline 3..257" the ends differ by
// 254, so 255 rows start at row 3 and are cut at 199. In "vline from -5" the upper end has low
// byte 251, below the frame, so nothing is drawn although rows 0..5 lie between the ends. In "fbox
// past right and bottom" 300 has low byte 44, and 44 - 190 + 1 wraps to 111 rows, which run off
// the bottom from row 190.
const DrawCase kDraws[] = {
    // hline: ends in either order, equal ends, clipping at both sides.
    {"hline 5..2", [](std::uint8_t* fb) { hline(5, 2, 10, kColour, fb); }, {2, 10, 5, 10}},
    {"hline 2..5", [](std::uint8_t* fb) { hline(2, 5, 10, kColour, fb); }, {2, 10, 5, 10}},
    {"hline equal ends", [](std::uint8_t* fb) { hline(7, 7, 3, kColour, fb); }, {7, 3, 7, 3}},
    {"hline last pixel",
     [](std::uint8_t* fb) { hline(319, 319, 199, kColour, fb); },
     {319, 199, 319, 199}},
    {"hline y 260 is row 4", [](std::uint8_t* fb) { hline(0, 3, 260, kColour, fb); }, {0, 4, 3, 4}},
    {"hline from negative x", [](std::uint8_t* fb) { hline(-5, 3, 0, kColour, fb); }, {0, 0, 3, 0}},
    {"hline past the right edge",
     [](std::uint8_t* fb) { hline(400, 310, 199, kColour, fb); },
     {310, 199, 319, 199}},
    {"hline whole 16-bit range",
     [](std::uint8_t* fb) { hline(-32768, 32767, 100, kColour, fb); },
     {0, 100, 319, 100}},
    {"hline right of the frame", [](std::uint8_t* fb) { hline(320, 330, 5, kColour, fb); },
     kNothing},
    {"hline row 200", [](std::uint8_t* fb) { hline(0, 10, 200, kColour, fb); }, kNothing},
    {"hline y -1 is row 255", [](std::uint8_t* fb) { hline(0, 10, -1, kColour, fb); }, kNothing},

    // vline: ends compared and subtracted as whole 16-bit values; the start
    // row is the low byte of the upper end.
    {"vline 7..3", [](std::uint8_t* fb) { vline(4, 7, 3, kColour, fb); }, {4, 3, 4, 7}},
    {"vline 3..7", [](std::uint8_t* fb) { vline(4, 3, 7, kColour, fb); }, {4, 3, 4, 7}},
    {"vline equal ends", [](std::uint8_t* fb) { vline(4, 9, 9, kColour, fb); }, {4, 9, 4, 9}},
    {"vline 257..258 is rows 1..2",
     [](std::uint8_t* fb) { vline(6, 258, 257, kColour, fb); },
     {6, 1, 6, 2}},
    {"vline 3..257 runs off the bottom",
     [](std::uint8_t* fb) { vline(6, 3, 257, kColour, fb); },
     {6, 3, 6, 199}},
    {"vline past the bottom",
     [](std::uint8_t* fb) { vline(319, 250, 190, kColour, fb); },
     {319, 190, 319, 199}},
    {"vline ends far apart",
     [](std::uint8_t* fb) { vline(0, 32767, -32768, kColour, fb); },
     {0, 0, 0, 199}},
    {"vline from -5 starts at row 251", [](std::uint8_t* fb) { vline(2, -5, 5, kColour, fb); },
     kNothing},
    {"vline at x -1", [](std::uint8_t* fb) { vline(-1, 0, 10, kColour, fb); }, kNothing},
    {"vline at x 320", [](std::uint8_t* fb) { vline(320, 0, 10, kColour, fb); }, kNothing},

    // fbox: corners as passed, row count from the low bytes in 8 bits.
    {"fbox one pixel", [](std::uint8_t* fb) { fbox(8, 9, 8, 9, kColour, fb); }, {8, 9, 8, 9}},
    {"fbox whole frame",
     [](std::uint8_t* fb) { fbox(0, 0, 319, 199, kColour, fb); },
     {0, 0, 319, 199}},
    {"fbox rows 259..261",
     [](std::uint8_t* fb) { fbox(0, 259, 4, 261, kColour, fb); },
     {0, 3, 4, 5}},
    {"fbox from negative x",
     [](std::uint8_t* fb) { fbox(-10, 2, 5, 6, kColour, fb); },
     {0, 2, 5, 6}},
    {"fbox past right and bottom",
     [](std::uint8_t* fb) { fbox(300, 190, 400, 300, kColour, fb); },
     {300, 190, 319, 199}},
    {"fbox reversed columns", [](std::uint8_t* fb) { fbox(20, 10, 10, 30, kColour, fb); },
     kNothing},
    // 10 - 30 + 1 wraps to 237 rows, which run off the bottom.
    {"fbox reversed rows",
     [](std::uint8_t* fb) { fbox(10, 30, 20, 10, kColour, fb); },
     {10, 30, 20, 199}},
    {"fbox below the frame", [](std::uint8_t* fb) { fbox(0, 200, 10, 210, kColour, fb); },
     kNothing},
    // Widths either side of the short-row stores of 8 and 16 bytes.
    {"fbox 7 wide", [](std::uint8_t* fb) { fbox(3, 4, 9, 6, kColour, fb); }, {3, 4, 9, 6}},
    {"fbox 8 wide", [](std::uint8_t* fb) { fbox(3, 4, 10, 6, kColour, fb); }, {3, 4, 10, 6}},
    {"fbox 15 wide", [](std::uint8_t* fb) { fbox(3, 4, 17, 6, kColour, fb); }, {3, 4, 17, 6}},
    {"fbox 16 wide", [](std::uint8_t* fb) { fbox(3, 4, 18, 6, kColour, fb); }, {3, 4, 18, 6}},
    {"fbox 32 wide", [](std::uint8_t* fb) { fbox(3, 4, 34, 6, kColour, fb); }, {3, 4, 34, 6}},
    {"fbox 33 wide", [](std::uint8_t* fb) { fbox(3, 4, 35, 6, kColour, fb); }, {3, 4, 35, 6}},

    // dot: y by its low 8 bits, nothing stored outside.
    {"dot y 257 is row 1", [](std::uint8_t* fb) { dot(5, 257, kColour, fb); }, {5, 1, 5, 1}},
    {"dot y 455 is row 199", [](std::uint8_t* fb) { dot(7, 455, kColour, fb); }, {7, 199, 7, 199}},
    {"dot last pixel", [](std::uint8_t* fb) { dot(319, 199, kColour, fb); }, {319, 199, 319, 199}},
    {"dot x 320", [](std::uint8_t* fb) { dot(320, 0, kColour, fb); }, kNothing},
    {"dot x -1", [](std::uint8_t* fb) { dot(-1, 0, kColour, fb); }, kNothing},
    {"dot row 200", [](std::uint8_t* fb) { dot(0, 200, kColour, fb); }, kNothing},
    {"dot y -1 is row 255", [](std::uint8_t* fb) { dot(0, -1, kColour, fb); }, kNothing},
};

TEST(Drawing, FillsExactlyItsPixelsInsideTheFrame) {
  for (const DrawCase& c : kDraws) {
    // Puts the name of the case into a failure message, since all cases share the same assertions.
    SCOPED_TRACE(c.what);
    // A new buffer for each case, so that pixels of one draw cannot hide or upset the result of
    // the next.
    GuardedBuffer fb = guarded_frame(kBackground);
    c.draw(fb.data());
    // Comparing the full frame finds stray stores inside it; the guards checked next find those
    // before or after it.
    EXPECT_TRUE(same_bytes(frame_with(c.fills), fb.data()));
    EXPECT_TRUE(fb.guards_intact());
  }
}

TEST(Point, ReadsTheByteZeroExtendedAndZeroOutside) {
  // The fill is not zero, so a read inside the frame, as at (0, 0), can be told from the 0
  // returned outside it.
  GuardedBuffer fb = guarded_frame(0x77);
  // 255 and 200 both have the top bit set: a sign-extended read would give 0xFFFF for the first
  // instead of 255.
  fb.data()[1 * kWidth + 3] = 255;
  fb.data()[199 * kWidth + 319] = 200;
  struct Case {
    std::int16_t x, y;
    std::uint16_t value;
  };
  // Only y is reduced to its low byte; x is taken whole. That is why x -32768, whose low byte is
  // 0, still reads as outside, while y 257 reads row 1.
  const Case cases[] = {
      {3, 1, 255},     {3, 257, 255}, {3, -255, 255},  // -255 has low byte 1
      {319, 199, 200}, {0, 0, 0x77},  {320, 199, 0},  {-1, 0, 0},
      {0, 200, 0},     {0, -1, 0},    {-32768, 1, 0}, {32767, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(point(c.x, c.y, fb.data()), c.value) << "x " << c.x << ", y " << c.y;
  }
}

TEST(Clear, ZeroesTheFrameAndNothingElse) {
  // Filled with a non-zero byte, so that any byte clear leaves out is seen.
  GuardedBuffer fb = guarded_frame(0x5A);
  clear(fb.data());
  EXPECT_TRUE(same_bytes(std::vector<std::uint8_t>(kFrameBytes, 0), fb.data()));
  EXPECT_TRUE(fb.guards_intact());
}

// Fills all of display memory with a known pattern before each test, so that the tests can also
// check the bytes beyond the visible frame.
class WholeScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests share one machine, so it is reset first and the pattern is written afterwards.
    pc::machine().reset();
    std::uint8_t* memory = pc::machine().screen();
    for (std::size_t i = 0; i < pc::kDisplayMemorySize; ++i) {
      // Neighbouring bytes in a row differ by 7, and a byte differs from the one a row below by
      // 320 * 7 + 1 = 2241, which is 193 modulo 256. A copy shifted by a pixel or a row therefore
      // does not match.
      memory[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    }
  }
  // Returns a copy, which stays as it was when the screen is written later.
  static std::vector<std::uint8_t> display_memory() {
    const std::uint8_t* m = pc::machine().screen();
    return {m, m + pc::kDisplayMemorySize};
  }
};

TEST_F(WholeScreen, BlitToThenBlitFromRestoresTheScreen) {
  const std::vector<std::uint8_t> before = display_memory();
  GuardedBuffer fb = guarded_frame(0);
  blit_to(fb.data());
  EXPECT_TRUE(same_bytes({before.begin(), before.begin() + kFrameBytes}, fb.data()));
  EXPECT_TRUE(fb.guards_intact());

  // Wipes only the visible frame, so that blit_from has to bring it back; the memory behind it
  // still holds the pattern.
  std::memset(pc::machine().screen(), 0x3C, kFrameBytes);
  // Taken before blit_from, to show that the source buffer is left unchanged.
  const std::vector<std::uint8_t> copy = fb.contents();
  blit_from(fb.data());
  // Compares as many bytes as before holds, so the memory past the frame is checked too.
  EXPECT_TRUE(same_bytes(before, pc::machine().screen()));
  EXPECT_TRUE(same_bytes(copy, fb.data()));
  EXPECT_TRUE(fb.guards_intact());
}

// A frame buffer may itself lie in display memory, a row below the screen's
// start, so that source and destination overlap.
TEST_F(WholeScreen, CopiesBetweenTheScreenAndAFrameInsideDisplayMemory) {
  const std::vector<std::uint8_t> before = display_memory();
  std::uint8_t* screen = pc::machine().screen();

  // The source starts 320 bytes after the destination, so a copy running from the last byte down
  // would overwrite source bytes before reading them.
  blit_from(screen + kWidth);
  std::vector<std::uint8_t> expected = before;
  std::copy(before.begin() + kWidth, before.begin() + kWidth + kFrameBytes, expected.begin());
  EXPECT_TRUE(same_bytes(expected, screen));

  // The first copy has changed the screen, so the pattern is put back before the opposite
  // direction is tried.
  std::copy(before.begin(), before.end(), screen);
  // Now the destination lies 320 bytes after the source. A plain ascending copy would repeat the
  // first row all the way down, so the result must be as if the source had been read in full
  // first.
  blit_to(screen + kWidth);
  expected = before;
  std::copy(before.begin(), before.begin() + kFrameBytes, expected.begin() + kWidth);
  EXPECT_TRUE(same_bytes(expected, screen));
}

TEST(RFP, NormalisesToAnOffsetBelow16) {
  struct Case {
    FarPtr in, out;
  };
  // Whole paragraphs of 16 bytes move from the offset into the segment: 0x5678 is 0x567 paragraphs
  // and 8 bytes, and 0x1234 + 0x567 = 0x179B. The segment wraps at 16 bits, so 0xFFFF:0x0010
  // becomes 0:0.
  const Case cases[] = {
      {{0x1234, 0x5678}, {0x179B, 0x0008}},
      {{0x1234, 0x000F}, {0x1234, 0x000F}},
      {{0xFFFF, 0x0010}, {0x0000, 0x0000}},
      {{0x0000, 0xFFFF}, {0x0FFF, 0x000F}},
  };
  for (const Case& c : cases) {
    const FarPtr got = RFP(c.in);
    EXPECT_EQ(got, c.out) << std::hex << c.in.seg << ":" << c.in.off << " gave " << got.seg << ":"
                          << got.off;
  }
}

}  // namespace
