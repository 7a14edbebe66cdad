// Rectangle transfers between pixel blocks, frame buffers and the screen,
// checked pixel by pixel against a model in which block pixel (i, j) meets
// frame pixel (x + i, low byte of y + j) whenever that pixel lies inside the
// frame, and against guard bytes around every buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/vga_hardware.h"
#include "rasterlib/rasterlib.h"
#include "support/guarded_buffer.h"
#include "support/transfer_model.h"

namespace {

using namespace rasterlib;
using namespace testsupport;

// Width goes in the high byte and height in the low one, so pack(10, 20) is 0x0A14. Both must be 0
// to 255: a larger height would spill into the width.
std::uint16_t pack(int width, int height) {
  return static_cast<std::uint16_t>(width << 8 | height);
}

// 320 * 13 leaves 64 modulo 256, so without the i / 320 term rows four apart would be alike. With
// it each row is 65 past the one above, and a pixel landing on a wrong row of the 200 shows up.
void fill_frame_pattern(std::uint8_t* fb, int seed) {
  for (int i = 0; i < kFrameBytes; ++i) fb[i] = static_cast<std::uint8_t>(i * 13 + i / 320 + seed);
}

// Every third byte 0, so that cel1 both stores and skips in each row.
void fill_block_pattern(std::uint8_t* block, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    // A block starts 11, 0, 85, 122, 0. In large blocks the other arm wraps to 0 as well, first at
    // k = 401, where 401 * 37 + 11 is 58 * 256.
    block[k] = k % 3 == 1 ? 0 : static_cast<std::uint8_t>(k * 37 + 11);
  }
}

// The position is 16 bits wide and may be negative; width and height must stay within 0 to 255 to
// fit pack.
struct Rect {
  std::int16_t x, y;
  int width, height;
};

// Clipping in numbers: {-200, 0, 255, 2} keeps block columns 200 to 254, which land on frame
// columns 0 to 54, and {0, 0, 255, 255} loses its rows 200 to 254.
const Rect kRects[] = {
    // Widths 0 to 3 and either side of multiples of the 16-byte lanes of cel1 and inv1.
    {10, 20, 0, 2},
    {10, 20, 1, 2},
    {10, 20, 2, 2},
    {10, 20, 3, 2},
    {10, 20, 31, 3},
    {10, 20, 32, 3},
    {10, 20, 33, 3},
    {10, 20, 65, 2},
    {0, 0, 255, 255},
    // Sizes with one half 0.
    {100, 0, 0, 5},
    {100, 0, 5, 0},
    // Touching the last column and the last row.
    {317, 10, 3, 2},
    {10, 198, 3, 2},
    {317, 197, 3, 3},
    // y by its low 8 bits.
    {5, 257, 3, 2},
    // Past the edges: the part inside lands as it would unclipped.
    {-5, 10, 8, 3},
    {315, 10, 8, 3},
    {10, 195, 4, 9},
    {-200, 0, 255, 2},
    {250, 190, 255, 255},
    {-32768, 5, 255, 1},
    // Wholly outside.
    {-300, 0, 255, 2},
    {320, 0, 3, 3},
    {0, 200, 3, 3},
    {0, -1, 3, 2},
    {32767, 5, 255, 1},
};

// Runs each rectangle through each transfer, starting from fresh patterns, then compares the
// frame, the block and display memory with the model, whichever of them the transfer writes.
TEST(Transfers, MatchThePixelModelAndTouchNothingOutside) {
  for (const Rect& r : kRects) {
    for (Transfer op : kTransfers) {
      SCOPED_TRACE(std::string(name(op)) + " at " + std::to_string(r.x) + ", " +
                   std::to_string(r.y) + " size " + std::to_string(r.width) + "x" +
                   std::to_string(r.height));
      pc::machine().reset();
      std::uint8_t* screen = pc::machine().screen();
      // The pattern covers all of display memory, so that a putblit straying outside its rectangle
      // disturbs known bytes.
      for (std::size_t i = 0; i < pc::kDisplayMemorySize; ++i) {
        screen[i] = static_cast<std::uint8_t>(i * 5 + 3);
      }
      GuardedBuffer fb = guarded_frame(0);
      fill_frame_pattern(fb.data(), 0);
      GuardedBuffer block(static_cast<std::size_t>(r.width) * r.height);
      fill_block_pattern(block.data(), block.size());

      // Snapshots must be taken before the transfer. The expected copies start equal to them, so a
      // buffer that the case below leaves alone is required to come out unchanged.
      const std::vector<std::uint8_t> fb_before = fb.contents();
      const std::vector<std::uint8_t> screen_before(screen, screen + pc::kDisplayMemorySize);
      std::vector<std::uint8_t> fb_expected = fb_before;
      std::vector<std::uint8_t> screen_expected = screen_before;
      std::vector<std::uint8_t> block_expected = block.contents();
      // This points at the live block, which the model reads after the transfer has run. If a
      // transfer altered its source, the block comparison below would fail.
      const std::uint8_t* b = block.data();
      const std::uint16_t WxH = pack(r.width, r.height);
      // 257 becomes row 1, while -1 becomes row 255, which is below the frame and so lands
      // nowhere.
      const int row = static_cast<std::uint8_t>(r.y);

      // In each case k is an index into the block and p an offset into the frame. The callback
      // runs just for pixels inside the frame, so clipped ones keep their earlier value in the
      // expected copy.
      switch (op) {
        case Transfer::put1:
          put1(r.x, r.y, WxH, block.data(), fb.data());
          for_each_landing(r.x, row, r.width, r.height,
                           [&](int k, int p) { fb_expected[p] = b[k]; });
          break;
        case Transfer::cel1:
          cel1(r.x, r.y, WxH, block.data(), fb.data());
          for_each_landing(r.x, row, r.width, r.height, [&](int k, int p) {
            if (b[k] != 0) fb_expected[p] = b[k];
          });
          break;
        case Transfer::inv1:
          inv1(r.x, r.y, WxH, block.data(), fb.data());
          for_each_landing(r.x, row, r.width, r.height,
                           [&](int k, int p) { fb_expected[p] = 255 - b[k]; });
          break;
        // The only case that writes the block. Block pixels with no frame pixel behind them must
        // keep the pattern they had.
        case Transfer::get1:
          get1(r.x, r.y, WxH, block.data(), fb.data());
          for_each_landing(r.x, row, r.width, r.height,
                           [&](int k, int p) { block_expected[k] = fb_before[p]; });
          break;
        // Takes no block: a pixel goes from the frame to the same offset p on the screen.
        case Transfer::putblit:
          putblit(r.x, r.y, WxH, fb.data());
          for_each_landing(r.x, row, r.width, r.height,
                           [&](int, int p) { screen_expected[p] = fb_before[p]; });
          break;
      }

      EXPECT_TRUE(same_bytes(fb_expected, fb.data())) << "frame buffer";
      EXPECT_TRUE(same_bytes(block_expected, block.data())) << "pixel block";
      EXPECT_TRUE(same_bytes(screen_expected, screen)) << "display memory";
      EXPECT_TRUE(fb.guards_intact()) << "frame buffer";
      EXPECT_TRUE(block.guards_intact()) << "pixel block";
    }
  }
}

TEST(Transfers, EmptySizesNeedNoBlock) {
  // An empty sprite has no block at all.
  for (std::uint16_t WxH : {pack(0, 0), pack(0, 7), pack(7, 0)}) {
    // Printed as a number: 0, 7 or 1792.
    SCOPED_TRACE(WxH);
    GuardedBuffer fb = guarded_frame(0);
    fill_frame_pattern(fb.data(), 0);
    const std::vector<std::uint8_t> before = fb.contents();
    // The null pointer makes any read or write through the block fail, even where the frame would
    // look right afterwards. putblit is absent because it has no block argument.
    put1(3, 4, WxH, nullptr, fb.data());
    cel1(3, 4, WxH, nullptr, fb.data());
    inv1(3, 4, WxH, nullptr, fb.data());
    get1(3, 4, WxH, nullptr, fb.data());
    EXPECT_TRUE(same_bytes(before, fb.data()));
    EXPECT_TRUE(fb.guards_intact());
  }
}

// The rectangle has to lie wholly inside the frame, as 300 + 20 = 320 and 150 + 50 = 200 do. A
// clipped pixel would not be fetched, and the block could not come back complete.
TEST(Transfers, Put1ThenGet1AndGet1ThenPut1AreRoundTrips) {
  const Rect r{300, 150, 20, 50};  // ends in the last column and row
  const std::uint16_t WxH = pack(r.width, r.height);
  GuardedBuffer fb = guarded_frame(0);
  fill_frame_pattern(fb.data(), 1);
  const std::vector<std::uint8_t> frame_before = fb.contents();

  GuardedBuffer grabbed(r.width * r.height);
  get1(r.x, r.y, WxH, grabbed.data(), fb.data());
  put1(r.x, r.y, WxH, grabbed.data(), fb.data());
  EXPECT_TRUE(same_bytes(frame_before, fb.data()));

  GuardedBuffer block(r.width * r.height);
  fill_block_pattern(block.data(), block.size());
  put1(r.x, r.y, WxH, block.data(), fb.data());
  // grabbed still holds the old frame pixels here, so it matches the block only if get1 replaces
  // them.
  get1(r.x, r.y, WxH, grabbed.data(), fb.data());
  EXPECT_TRUE(same_bytes(block.contents(), grabbed.data()));
  EXPECT_TRUE(fb.guards_intact());
  EXPECT_TRUE(grabbed.guards_intact());
}

TEST(Transfers, Cel1SkipsOnlyZeros) {
  constexpr int kW = 40;  // one full lane and a tail
  constexpr int kH = 3;
  GuardedBuffer put = guarded_frame(0);
  fill_frame_pattern(put.data(), 2);
  const std::vector<std::uint8_t> before = put.contents();

  GuardedBuffer fb = guarded_frame(0);
  // Both frames must start out equal, because the last comparison covers whole frames and not just
  // the rectangle.
  std::copy(before.begin(), before.end(), fb.data());
  const std::vector<std::uint8_t> zeros(kW * kH, 0);
  cel1(7, 8, pack(kW, kH), zeros.data(), fb.data());
  EXPECT_TRUE(same_bytes(before, fb.data())) << "all-zero block";

  std::vector<std::uint8_t> no_zero(kW * kH);
  // The values run from 1 to 120 and never reach 0, so cel1 has nothing to skip and must agree
  // with put1.
  for (std::size_t k = 0; k < no_zero.size(); ++k)
    no_zero[k] = static_cast<std::uint8_t>(k % 255 + 1);
  cel1(7, 8, pack(kW, kH), no_zero.data(), fb.data());
  put1(7, 8, pack(kW, kH), no_zero.data(), put.data());
  EXPECT_TRUE(same_bytes(put.contents(), fb.data())) << "block without zeros";
}

TEST(Transfers, Inv1ComplementsEveryByteZeroIncluded) {
  const std::uint8_t block[] = {0, 15, 255};
  GuardedBuffer fb = guarded_frame(0x42);
  // Lands on the last three bytes of the frame, at offset 199 * 320 + 317 = 63997, right against
  // the guard bytes.
  inv1(317, 199, pack(3, 1), block, fb.data());
  const std::uint8_t* last = fb.data() + kFrameBytes - 3;
  EXPECT_EQ(last[0], 255);
  EXPECT_EQ(last[1], 240);
  EXPECT_EQ(last[2], 0);
  EXPECT_TRUE(fb.guards_intact());
}

TEST(Transfers, PartialBlitIsPutblitWithTheLowBytesPacked) {
  GuardedBuffer fb = guarded_frame(0);
  fill_frame_pattern(fb.data(), 3);
  // The reset here and the one before each partial_blit give both calls the same starting screen;
  // otherwise pixels left by an earlier blit could hide a missing one.
  pc::machine().reset();
  putblit(30, 40, 0x0A14, fb.data());
  const std::vector<std::uint8_t> want(pc::machine().screen(),
                                       pc::machine().screen() + pc::kDisplayMemorySize);
  struct Size {
    std::int16_t width, height;
  };
  // All three sizes have the low bytes 0x0A and 0x14: 0x10A and 0x114 are 266 and 276, and -246
  // and -236 are 0xFF0A and 0xFF14 in 16 bits.
  for (Size s : {Size{10, 20}, Size{0x10A, 0x114}, Size{-246, -236}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    pc::machine().reset();
    partial_blit(30, 40, s.width, s.height, fb.data());
    EXPECT_TRUE(same_bytes(want, pc::machine().screen()));
  }
}

// Frame buffers may live in display memory, overlapping the screen.
TEST(Transfers, PutblitFromAFrameInsideDisplayMemory) {
  pc::machine().reset();
  std::uint8_t* screen = pc::machine().screen();
  for (std::size_t i = 0; i < pc::kDisplayMemorySize; ++i) {
    screen[i] = static_cast<std::uint8_t>(i * 3 + i / 320);
  }
  const std::vector<std::uint8_t> before(screen, screen + pc::kDisplayMemorySize);
  // Source rows start 5 bytes past the screen's, so each row overlaps itself.
  const std::uint8_t* fb = screen + 5;
  // Each target byte lies 5 below its source, so a row copied from left to right reads bytes
  // before overwriting them. Copied from right to left, it would pick up pixels already replaced.
  putblit(2, 3, pack(40, 4), fb);
  std::vector<std::uint8_t> expected = before;
  for (int row = 3; row < 7; ++row) {
    // Reads the snapshot, not the screen, so overlap cannot affect the expectation: offset 962
    // takes the old byte at 967.
    for (int x = 2; x < 42; ++x) expected[row * kWidth + x] = before[row * kWidth + x + 5];
  }
  EXPECT_TRUE(same_bytes(expected, screen));
}

}  // namespace
