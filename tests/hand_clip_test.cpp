// dot and hline clip by hand rather than through clip_rect, for speed: over
// a table of edges and far-outside arguments, each stores exactly the bytes
// of the rectangle that clip_rect keeps, and not one byte more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "rasterlib/clip.h"
#include "rasterlib/rasterlib.h"
#include "support/guarded_buffer.h"

namespace {

using namespace rasterlib;
using namespace testsupport;

constexpr std::uint8_t kBackground = 0x11;
constexpr std::int16_t kColour = 0x3A9;  // only the low byte is stored
constexpr std::uint8_t kStored = 0xA9;

// Columns at both edges, either side of them, and as far out as 16 bits go.
constexpr std::int16_t kColumns[] = {-32768, -321, -320, -2,  -1,  0,   1,
                                     158,    318,  319,  320, 321, 639, 32767};
// Rows by their low 8 bits: 0 and 199 inside, 200-255 cut, and values whose
// low byte lands inside (257 is row 1, -57 is row 199, -256 is row 0).
constexpr std::int16_t kYs[] = {-32768, -256, -57, -1,  0,   1,   199,  200,
                                255,    256,  257, 455, 456, 511, 32767};

// The frame as a fill of clip_rect's rectangle would leave it.
std::vector<std::uint8_t> filled(const Clipped& c) {
  std::vector<std::uint8_t> f(kFrameBytes, kBackground);
  for (int r = 0; r < c.height; ++r) {
    const auto row = f.begin() + (c.row + r) * kWidth + c.x;
    std::fill(row, row + c.width, kStored);
  }
  return f;
}

TEST(HandClip, DotStoresWhatClipRectKeeps) {
  GuardedBuffer fb = guarded_frame(kBackground);
  for (std::int16_t x : kColumns) {
    for (std::int16_t y : kYs) {
      SCOPED_TRACE(::testing::Message() << "dot x " << x << ", y " << y);
      std::fill_n(fb.data(), kFrameBytes, kBackground);
      dot(x, y, kColour, fb.data());
      EXPECT_TRUE(same_bytes(filled(clip_rect(x, row_of(y), 1, 1)), fb.data()));
      EXPECT_TRUE(fb.guards_intact());
    }
  }
}

// Every pair of ends from the table, in both orders, on rows inside, cut and
// folded: the run is the rectangle from the lower end to the higher, both
// included.
TEST(HandClip, HlineStoresWhatClipRectKeeps) {
  constexpr std::int16_t kRows[] = {-32768, -57, -1, 0, 199, 200, 255, 257};
  GuardedBuffer fb = guarded_frame(kBackground);
  for (std::int16_t x1 : kColumns) {
    for (std::int16_t x2 : kColumns) {
      for (std::int16_t y : kRows) {
        SCOPED_TRACE(::testing::Message() << "hline " << x1 << ".." << x2 << ", y " << y);
        std::fill_n(fb.data(), kFrameBytes, kBackground);
        hline(x1, x2, y, kColour, fb.data());
        const int left = std::min(x1, x2);
        const int width = std::max(x1, x2) - left + 1;
        EXPECT_TRUE(same_bytes(filled(clip_rect(left, row_of(y), width, 1)), fb.data()));
        EXPECT_TRUE(fb.guards_intact());
      }
    }
  }
}

}  // namespace
