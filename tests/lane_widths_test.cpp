// The row kernels in each lane width the processor runs (16 bytes always, 32
// where it has AVX2), forced in turn, held to the pixel model of every
// transfer, run and fill: widths 1 to 80, every start alignment of a 32-byte
// lane in the frame and in the block, clipped at the left, the right and the
// bottom (a row is y's low byte, so nothing is ever clipped at the top), and
// source and destination overlapping in display memory, where the rows keep
// the order of work that has always defined the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/vga_hardware.h"
#include "rasterlib/primitives/row_kernels.h"
#include "rasterlib/rasterlib.h"
#include "support/guarded_buffer.h"
#include "support/transfer_model.h"

namespace {

using namespace rasterlib;
using namespace testsupport;

constexpr int kMaxWidth = 80;
constexpr int kHeightOf = 4;  // rows of every block: one of each kind below
constexpr int kAlignments = 32;

class LaneWidth : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!rows::has_lane_width(GetParam())) GTEST_SKIP() << "no " << GetParam() << "-byte lanes";
    ASSERT_TRUE(rows::force_lane_width(GetParam()));
  }
  // Back to what the processor picks for the tests that follow.
  void TearDown() override {
    if (!rows::force_lane_width(32)) rows::force_lane_width(16);
  }
};

INSTANTIATE_TEST_SUITE_P(Lanes, LaneWidth, ::testing::Values(16, 32),
                         [](const auto& info) { return std::to_string(info.param) + "Bytes"; });

TEST(LaneWidths, SixteenAlwaysAndNothingElseButThirtyTwo) {
  EXPECT_TRUE(rows::has_lane_width(16));
  EXPECT_FALSE(rows::has_lane_width(8));
  EXPECT_FALSE(rows::has_lane_width(64));
  EXPECT_FALSE(rows::force_lane_width(64));
  EXPECT_NE(rows::kernels().lane_bytes, 64);
}

std::uint8_t frame_byte(std::size_t i) {
  return static_cast<std::uint8_t>(i * 13 + i / 320 + 1);
}

// Block rows of four kinds, so that every lane width meets lanes wholly 0,
// lanes without a 0 and lanes with some: no 0; stretches of 33 zeros and 33
// others; every third byte 0; all 0.
std::uint8_t block_byte(int column, int row) {
  const auto other = static_cast<std::uint8_t>(column * 37 + row * 11 + 1);
  const std::uint8_t v = other == 0 ? 1 : other;
  switch (row % kHeightOf) {
    case 0:
      return v;
    case 1:
      return (column / 33) % 2 == 0 ? 0 : v;
    case 2:
      return column % 3 == 1 ? 0 : v;
    default:
      return 0;
  }
}

struct Place {
  int x, y;
  const char* where;
};

// Where a rectangle of width w goes for alignment a: inside, and cut at the
// left, the right and the bottom by a few rows or columns.
std::vector<Place> places(int w, int a) {
  std::vector<Place> out{{64 + a, 10 + a % 7, "inside"}};
  if (w > 1) {
    const int cut = 1 + a % (w - 1);
    out.push_back({-cut, 30 + a % 5, "cut at the left"});
    out.push_back({kWidth - w + cut, 40 + a % 5, "cut at the right"});
  }
  out.push_back({96 + a, kHeight - 1 - a % 3, "cut at the bottom"});
  return out;
}

TEST_P(LaneWidth, EveryTransferMatchesThePixelModel) {
  // The block lives in an arena of guard bytes, at every offset from a
  // 32-byte boundary.
  constexpr std::uint8_t kGuard = 0xE7;
  alignas(32) std::uint8_t arena[kMaxWidth * kHeightOf + 2 * kAlignments + 32];
  GuardedBuffer fb = guarded_frame(0);
  std::vector<std::uint8_t> fb_want(kFrameBytes), screen_want(kFrameBytes);
  std::uint8_t* screen = pc::machine().screen();

  for (Transfer op : kTransfers) {
    SCOPED_TRACE(name(op));
    for (std::size_t i = 0; i < kFrameBytes; ++i) {
      fb.data()[i] = fb_want[i] = frame_byte(i);
      screen[i] = screen_want[i] = frame_byte(i * 7);
    }
    for (int w = 1; w <= kMaxWidth; ++w) {
      for (int a = 0; a < kAlignments; ++a) {
        for (const Place& p : places(w, a)) {
          SCOPED_TRACE(std::string(p.where) + ", width " + std::to_string(w) + ", x " +
                       std::to_string(p.x) + ", y " + std::to_string(p.y));
          const int h = kHeightOf;
          std::fill(std::begin(arena), std::end(arena), kGuard);
          std::uint8_t* block = arena + kAlignments + (a * 5) % kAlignments;
          for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) block[j * w + i] = block_byte(i, j);
          }
          std::vector<std::uint8_t> arena_want(std::begin(arena), std::end(arena));
          std::uint8_t* block_want = arena_want.data() + (block - arena);
          const auto x = static_cast<std::int16_t>(p.x), y = static_cast<std::int16_t>(p.y);
          const auto WxH = static_cast<std::uint16_t>(w << 8 | h);

          switch (op) {
            case Transfer::put1:
              put1(x, y, WxH, block, fb.data());
              for_each_landing(p.x, p.y, w, h, [&](int k, int q) { fb_want[q] = block[k]; });
              break;
            case Transfer::cel1:
              cel1(x, y, WxH, block, fb.data());
              for_each_landing(p.x, p.y, w, h, [&](int k, int q) {
                if (block[k] != 0) fb_want[q] = block[k];
              });
              break;
            case Transfer::inv1:
              inv1(x, y, WxH, block, fb.data());
              for_each_landing(p.x, p.y, w, h, [&](int k, int q) {
                fb_want[q] = static_cast<std::uint8_t>(~block[k]);
              });
              break;
            case Transfer::get1:
              get1(x, y, WxH, block, fb.data());
              for_each_landing(p.x, p.y, w, h, [&](int k, int q) { block_want[k] = fb_want[q]; });
              break;
            case Transfer::putblit:
              putblit(x, y, WxH, fb.data());
              for_each_landing(p.x, p.y, w, h, [&](int, int q) { screen_want[q] = fb_want[q]; });
              break;
          }
          // The rows around the rectangle now; any byte elsewhere at the end.
          const int first = std::max(p.y - 1, 0), last = std::min(p.y + h, kHeight - 1);
          const std::size_t from = static_cast<std::size_t>(first) * kWidth;
          const std::size_t n = static_cast<std::size_t>(last - first + 1) * kWidth;
          ASSERT_TRUE(same_bytes(fb_want.data() + from, fb.data() + from, n)) << "frame buffer";
          ASSERT_TRUE(same_bytes(screen_want.data() + from, screen + from, n)) << "screen";
          ASSERT_TRUE(same_bytes(arena_want.data(), arena, sizeof arena)) << "block and its guards";
        }
      }
    }
    EXPECT_TRUE(same_bytes(fb_want.data(), fb.data(), kFrameBytes)) << "whole frame buffer";
    EXPECT_TRUE(same_bytes(screen_want.data(), screen, kFrameBytes)) << "whole screen";
    EXPECT_TRUE(fb.guards_intact());
  }
}

TEST_P(LaneWidth, RunsAndFilledRectanglesMatchThePixelModel) {
  constexpr std::uint8_t kInk = 0xC3;
  GuardedBuffer fb = guarded_frame(0);
  std::vector<std::uint8_t> want(kFrameBytes);
  for (std::size_t i = 0; i < kFrameBytes; ++i) fb.data()[i] = want[i] = frame_byte(i);
  auto paint = [&](int x1, int x2, int y1, int y2) {
    for (int y = std::max(y1, 0); y <= std::min(y2, kHeight - 1); ++y) {
      for (int x = std::max(x1, 0); x <= std::min(x2, kWidth - 1); ++x) want[y * kWidth + x] = kInk;
    }
  };
  std::vector<int> widths;
  for (int w = 1; w <= kMaxWidth; ++w) widths.push_back(w);
  widths.push_back(kWidth);  // the full-width run has a path of its own
  for (int w : widths) {
    for (int a = 0; a < kAlignments; ++a) {
      for (const Place& p : places(w, a)) {
        SCOPED_TRACE(std::string(p.where) + ", width " + std::to_string(w) + ", x " +
                     std::to_string(p.x) + ", y " + std::to_string(p.y));
        const auto x1 = static_cast<std::int16_t>(p.x);
        const auto x2 = static_cast<std::int16_t>(p.x + w - 1);
        const int rows = 1 + a % 3;
        auto row = [&p](int k) { return static_cast<std::int16_t>(p.y + k); };
        // A run two rows up, a filled rectangle from the place's row down (two
        // rows more than `rows`, so that at the bottom it is cut), and a
        // filled box with its corners given the other way round, six rows up.
        hline(x2, x1, row(-2), kInk, fb.data());
        paint(p.x, p.x + w - 1, p.y - 2, p.y - 2);
        fbox(x1, row(0), x2, row(rows + 1), kInk, fb.data());
        paint(p.x, p.x + w - 1, p.y, p.y + rows + 1);
        filled_box(x2, row(-6 + rows - 1), x1, row(-6), kInk, fb.data());
        paint(p.x, p.x + w - 1, p.y - 6, p.y - 6 + rows - 1);
        const int first = p.y - 7, last = std::min(p.y + rows + 2, kHeight - 1);
        const std::size_t from = static_cast<std::size_t>(first) * kWidth;
        const std::size_t n = static_cast<std::size_t>(last - first + 1) * kWidth;
        ASSERT_TRUE(same_bytes(want.data() + from, fb.data() + from, n));
        // Back to the pattern, so that the next figure's bytes are seen to change.
        for (std::size_t i = from; i < from + n; ++i) fb.data()[i] = want[i] = frame_byte(i);
      }
    }
  }
  EXPECT_TRUE(same_bytes(want.data(), fb.data(), kFrameBytes)) << "whole frame buffer";
  EXPECT_TRUE(fb.guards_intact());
}

// ------------------------------------------------------------ overlapping

// A block or a frame buffer in display memory, its rows overlapping the
// rectangle's by distance d (bytes from the rectangle's first byte).
constexpr int kDistances[] = {-321, -320, -33, -17, -16, -1,  1,   2,  15,
                              16,   17,   31,  32,  33,  319, 320, 641};
constexpr int kOverlapWidths[] = {1, 3, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 80};
constexpr int kX = 100, kY = 50, kRows = 3;

// What the rows have always done where they may overlap: top row first, each
// moved as if through a copy of itself; cel1 and inv1 work 16 bytes at a
// time from the left, each 16 read before any is written, then byte by byte.
void model_copy(std::uint8_t* dst, const std::uint8_t* src, int dst_step, int src_step, int w) {
  for (int j = 0; j < kRows; ++j, dst += dst_step, src += src_step) {
    std::vector<std::uint8_t> row(src, src + w);
    std::copy(row.begin(), row.end(), dst);
  }
}

template <typename Byte>
void model_lanes(std::uint8_t* dst, const std::uint8_t* src, int src_step, int w, Byte byte) {
  for (int j = 0; j < kRows; ++j, dst += kWidth, src += src_step) {
    int i = 0;
    for (; i + 16 <= w; i += 16) {
      std::uint8_t s[16], d[16];
      std::copy(src + i, src + i + 16, s);
      std::copy(dst + i, dst + i + 16, d);
      for (int k = 0; k < 16; ++k) dst[i + k] = byte(s[k], d[k]);
    }
    for (; i < w; ++i) dst[i] = byte(src[i], dst[i]);
  }
}

TEST_P(LaneWidth, OverlappingRowsInDisplayMemoryKeepTheirOrderOfWork) {
  std::uint8_t* memory = pc::machine().screen();
  std::vector<std::uint8_t> want(pc::kDisplayMemorySize);
  auto reset = [&] {
    for (std::size_t i = 0; i < pc::kDisplayMemorySize; ++i) {
      // Zeros now and then, so that cel1 skips some bytes.
      memory[i] = want[i] = i % 5 == 2 ? 0 : frame_byte(i);
    }
  };
  const auto cel = [](std::uint8_t s, std::uint8_t d) { return s != 0 ? s : d; };
  const auto inv = [](std::uint8_t s, std::uint8_t) { return static_cast<std::uint8_t>(~s); };
  const int rect = kY * kWidth + kX;
  for (Transfer op : kTransfers) {
    for (int w : kOverlapWidths) {
      for (int d : kDistances) {
        SCOPED_TRACE(std::string(name(op)) + ", width " + std::to_string(w) + ", distance " +
                     std::to_string(d));
        reset();
        const auto WxH = static_cast<std::uint16_t>(w << 8 | kRows);
        std::uint8_t* other = memory + rect + d;  // the block, or the frame buffer's pixel
        switch (op) {
          case Transfer::put1:
            put1(kX, kY, WxH, other, memory);
            model_copy(&want[rect], &want[rect + d], kWidth, w, w);
            break;
          case Transfer::get1:
            get1(kX, kY, WxH, other, memory);
            model_copy(&want[rect + d], &want[rect], w, kWidth, w);
            break;
          case Transfer::cel1:
            cel1(kX, kY, WxH, other, memory);
            model_lanes(&want[rect], &want[rect + d], w, w, cel);
            break;
          case Transfer::inv1:
            inv1(kX, kY, WxH, other, memory);
            model_lanes(&want[rect], &want[rect + d], w, w, inv);
            break;
          case Transfer::putblit:
            // The frame buffer starts d bytes after the screen, so its
            // rectangle lies d bytes after the screen's; it cannot start
            // before the screen.
            if (d < 0) continue;
            putblit(kX, kY, WxH, memory + d);
            model_copy(&want[rect], &want[rect + d], kWidth, kWidth, w);
            break;
        }
        ASSERT_TRUE(same_bytes(want.data(), memory, pc::kDisplayMemorySize));
      }
    }
  }
}

TEST_P(LaneWidth, WholeFrameCopiesWithAFrameInDisplayMemory) {
  std::uint8_t* memory = pc::machine().screen();
  std::vector<std::uint8_t> before(pc::kDisplayMemorySize);
  for (std::size_t i = 0; i < before.size(); ++i) memory[i] = before[i] = frame_byte(i);
  // The frame buffer at most 1536 bytes past the screen, as it may lie.
  for (int d : {1, 31, 320, 1536}) {
    SCOPED_TRACE(d);
    std::copy(before.begin(), before.end(), memory);
    blit_from(memory + d);
    std::vector<std::uint8_t> want = before;
    std::copy(before.begin() + d, before.begin() + d + kFrameBytes, want.begin());
    EXPECT_TRUE(same_bytes(want.data(), memory, want.size())) << "blit_from";

    std::copy(before.begin(), before.end(), memory);
    blit_to(memory + d);
    want = before;
    std::copy(before.begin(), before.begin() + kFrameBytes, want.begin() + d);
    EXPECT_TRUE(same_bytes(want.data(), memory, want.size())) << "blit_to";
  }
}

}  // namespace
