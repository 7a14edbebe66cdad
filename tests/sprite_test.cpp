// SPRITE: its states, the blocks it takes from the far heap, and put/get.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "rasterlib/rasterlib.h"

namespace {

using rasterlib::SPRITE;
namespace far_heap = rasterlib::far_heap;

// Checks SPRITE against the far heap's shared byte count and limit, and against plain frame
// buffers. Tests that measure memory read bytes_in_use first and compare with it later, so blocks
// already held do not matter. Those that set a limit rely on TearDown to remove it, or later tests
// in the same run could have their allocations refused. The transfer tests fill a block or a frame
// with known bytes, call the put and get methods, then look at both.
class SpriteTest : public ::testing::Test {
 protected:
  void TearDown() override { far_heap::remove_limit(); }
};

void expect_empty(const SPRITE& s) {
  EXPECT_EQ(s.spr, nullptr);
  EXPECT_EQ(s.WxH, 0);
  EXPECT_EQ(s.get_width(), 0);
  EXPECT_EQ(s.get_height(), 0);
}

TEST_F(SpriteTest, NewSpriteIsEmptyAndReleasesNothing) {
  const std::size_t before = far_heap::bytes_in_use();
  {
    SPRITE s;
    expect_empty(s);
  }
  EXPECT_EQ(far_heap::bytes_in_use(), before);
}

// WxH packs the width in the high byte and the height in the low one, so 3 x 2 is 0x0302. The
// block is width * height + 1, so 255 x 255 takes 65026 bytes and a zero side still takes 1.
struct Size {
  std::uint8_t width, height;
  std::uint16_t WxH;
  std::size_t block;
};

TEST_F(SpriteTest, AllocateTakesOneByteMoreThanThePixelsAndFreeGivesItBack) {
  const Size sizes[] = {
      {0, 10, 0x000A, 1},        {10, 0, 0x0A00, 1}, {255, 255, 0xFFFF, 65026},
      {200, 200, 0xC8C8, 40001}, {3, 2, 0x0302, 7},  {16, 8, 16 * 256 + 8, 129},
  };
  for (const Size& c : sizes) {
    SCOPED_TRACE(testing::Message() << int{c.width} << " x " << int{c.height});
    const std::size_t before = far_heap::bytes_in_use();
    SPRITE s;
    ASSERT_EQ(s.allocate(c.width, c.height), 1);
    EXPECT_NE(s.spr, nullptr);
    EXPECT_EQ(s.WxH, c.WxH);
    EXPECT_EQ(s.get_width(), c.width);
    EXPECT_EQ(s.get_height(), c.height);
    EXPECT_EQ(far_heap::bytes_in_use() - before, c.block);

    s.free();
    expect_empty(s);
    EXPECT_EQ(far_heap::bytes_in_use(), before);
    s.free();  // a second free, and the destructor after it, release nothing more
    EXPECT_EQ(far_heap::bytes_in_use(), before);
  }
}

TEST_F(SpriteTest, RefusedAllocateKeepsTheSizeWithoutABlock) {
  SPRITE held;
  // Keeps bytes_in_use above zero, so that in_use - 1 below cannot wrap round to a huge limit.
  ASSERT_EQ(held.allocate(3, 2), 1);
  struct Limit {
    const char* what;
    std::size_t limit;
  };
  const std::size_t in_use = far_heap::bytes_in_use();
  // 40 x 30 needs 1201 bytes, so room for 1200 is one short.
  const Limit limits[] = {
      {"one byte short", in_use + 40 * 30},
      {"below what is already in use", in_use - 1},
      {"zero", 0},
  };
  for (const Limit& c : limits) {
    SCOPED_TRACE(c.what);
    far_heap::set_limit(c.limit);
    SPRITE s;
    EXPECT_EQ(s.allocate(40, 30), 0);
    EXPECT_EQ(s.spr, nullptr);
    EXPECT_EQ(s.get_width(), 40);
    EXPECT_EQ(s.get_height(), 30);
    EXPECT_EQ(far_heap::bytes_in_use(), in_use);
    s.free();
    expect_empty(s);
  }
  // With room for exactly 1201 bytes the same request succeeds: the limit itself may be reached.
  far_heap::set_limit(in_use + 40 * 30 + 1);
  SPRITE exact;
  EXPECT_EQ(exact.allocate(40, 30), 1);
}

TEST_F(SpriteTest, MovingHandsTheBlockOverAndReleasesTheOneReplaced) {
  const std::size_t before = far_heap::bytes_in_use();
  SPRITE a;
  ASSERT_EQ(a.allocate(4, 3), 1);
  std::uint8_t* block = a.spr;

  SPRITE b(std::move(a));
  expect_empty(a);  // NOLINT(bugprone-use-after-move): the moved-from state is what is checked
  EXPECT_EQ(b.spr, block);
  EXPECT_EQ(b.WxH, 0x0403);

  SPRITE c;
  ASSERT_EQ(c.allocate(9, 9), 1);
  c = std::move(b);
  expect_empty(b);  // NOLINT(bugprone-use-after-move): as above
  EXPECT_EQ(c.spr, block);
  EXPECT_EQ(c.WxH, 0x0403);
  EXPECT_EQ(far_heap::bytes_in_use() - before, 13u);
}

TEST_F(SpriteTest, PutThenGetGivesBackTheBlockAndLeavesTheByteAfterIt) {
  constexpr int kW = 5, kH = 3, kX = 10, kY = 20;
  constexpr std::uint8_t kGuard = 0xA5;
  SPRITE s;
  ASSERT_EQ(s.allocate(kW, kH), 1);
  std::vector<std::uint8_t> pixels(kW * kH);
  // The values run from 1 to 99 without a repeat, so a misplaced byte shows and none equals the
  // frame's 0xEE or the guard.
  for (int i = 0; i < kW * kH; ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
  std::copy(pixels.begin(), pixels.end(), s.spr);
  s.spr[kW * kH] = kGuard;

  std::vector<std::uint8_t> fb(rasterlib::kFrameBytes, 0xEE);
  s.block_put_sprite(kX, kY, fb.data());
  for (int j = 0; j < kH; ++j) {
    for (int i = 0; i < kW; ++i) {
      EXPECT_EQ(fb[(kY + j) * 320 + kX + i], pixels[j * kW + i]) << i << "," << j;
    }
  }
  EXPECT_EQ(fb[kY * 320 + kX - 1], 0xEE);
  EXPECT_EQ(fb[kY * 320 + kX + kW], 0xEE);

  // Cleared so that the pixels can only come back from the frame.
  std::fill(s.spr, s.spr + kW * kH, 0);
  s.get_sprite(kX, kY, fb.data());
  EXPECT_EQ(std::vector<std::uint8_t>(s.spr, s.spr + kW * kH), pixels);
  EXPECT_EQ(s.spr[kW * kH], kGuard);
}

TEST_F(SpriteTest, ASizeWithoutABlockDrawsAndGrabsNothing) {
  // Leaves no byte to take, so the 8 x 8 request below fails and s has a non-zero size with a null
  // block.
  far_heap::set_limit(far_heap::bytes_in_use());
  SPRITE s;
  ASSERT_EQ(s.allocate(8, 8), 0);
  std::vector<std::uint8_t> fb(rasterlib::kFrameBytes, 0x33);
  s.block_put_sprite(0, 0, fb.data());
  s.cel_put_sprite(0, 0, fb.data());
  s.inverse_put_sprite(0, 0, fb.data());
  s.get_sprite(0, 0, fb.data());
  EXPECT_EQ(fb, std::vector<std::uint8_t>(rasterlib::kFrameBytes, 0x33));
  EXPECT_EQ(s.spr, nullptr);
}

}  // namespace
