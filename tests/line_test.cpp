// line: the pixels of its error-term walk, in every direction, and what it
// does with lines that leave the frame buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

#include "rasterlib/clip.h"
#include "rasterlib/rasterlib.h"
#include "support/frame_check.h"

namespace {

using rasterlib::line;
using namespace testsupport;

constexpr std::int16_t kColour = 0x125A;  // only the low byte is stored
constexpr std::uint8_t kInk = 0x5A;

struct Ends {
  int x1, y1, x2, y2;
};

// Pixel i of a line lies i steps along its longer axis and ceil(i * minor /
// major) along the other, toward the far end. Valid while the distances fit
// in 16 bits.
std::vector<Pixel> walk_pixels(Ends e) {
  const int x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2;
  int adx = std::abs(x2 - x1), ady = std::abs(y2 - y1);
  int sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
  auto ceil_div = [](int n, int d) { return (n + d - 1) / d; };
  std::vector<Pixel> out;
  if (adx > ady) {
    for (int i = 0; i <= adx; ++i) out.push_back({x1 + sx * i, y1 + sy * ceil_div(i * ady, adx)});
  } else if (ady == 0) {
    out.push_back({x1, y1});
  } else {
    for (int i = 0; i <= ady; ++i) out.push_back({x1 + sx * ceil_div(i * adx, ady), y1 + sy * i});
  }
  return out;
}

Pixels inside_part(const std::vector<Pixel>& walk) {
  Pixels out;
  for (Pixel p : walk) {
    if (in_frame(p)) out.insert(p);
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, Ends e) {
  return os << "line " << e.x1 << "," << e.y1 << " to " << e.x2 << "," << e.y2;
}

void draw(Ends e, GuardedFrame& frame) {
  line(static_cast<std::int16_t>(e.x1), static_cast<std::int16_t>(e.y1),
       static_cast<std::int16_t>(e.x2), static_cast<std::int16_t>(e.y2), kColour, frame.fb());
}

TEST(Line, StoresExactlyTheWalkedPixels) {
  struct Case {
    Ends ends;
    Pixels expected;
  };
  const Case cases[] = {
      {{7, 9, 7, 9}, {{7, 9}}},
      {{0, 0, 4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      // The minor coordinate moves at the first step, and the walk ends on (x2, y2).
      {{0, 0, 1, 10},
       {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}}},
      {{0, 0, 10, 1},
       {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      // The two directions between the same ends differ.
      {{0, 0, 10, 5},
       {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 5}, {10, 5}}},
      {{10, 5, 0, 0},
       {{10, 5}, {9, 4}, {8, 4}, {7, 3}, {6, 3}, {5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    GuardedFrame frame;
    draw(c.ends, frame);
    EXPECT_TRUE(frame.shows(c.expected, kInk)) << c.ends;
  }
}

// Ends all round a centre: every octant, both axes and the diagonals, drawn
// one after another so that a step word left from the previous line shows.
TEST(Line, EveryDirectionStepsTowardItsFarEnd) {
  const int offsets[] = {-97, -40, -13, -12, -1, 0, 1, 12, 13, 40, 97};
  for (int dx : offsets) {
    for (int dy : offsets) {
      const Ends ends{160, 100, 160 + dx, 100 + dy};
      GuardedFrame frame;
      draw(ends, frame);
      EXPECT_TRUE(frame.shows(inside_part(walk_pixels(ends)), kInk)) << ends;
    }
  }
}

// Pixels outside are skipped while the walk goes on, so the inside part is
// exactly that of the whole line; nothing wraps into a neighbouring row.
TEST(Line, LeavingTheFrameDrawsOnlyTheInsidePart) {
  const Ends cases[] = {
      {-10, 50, 30, 70},          // across the left edge
      {300, 10, 340, 25},         // across the right edge
      {315, 60, 325, 61},         // past column 319, where row 61 would begin
      {150, -20, 170, 40},        // across the top
      {100, 190, 90, 230},        // across the bottom
      {-30, -30, 40, 40},         // in through a corner
      {-50, 250, 400, -60},       // both ends outside, through the middle
      {0, 300, 319, 300},         // wholly below: rows are not folded
      {160, 100, 32000, -32000},  // far out, distances still within 16 bits
  };
  for (Ends c : cases) {
    GuardedFrame frame;
    draw(c, frame);
    EXPECT_TRUE(frame.shows(inside_part(walk_pixels(c)), kInk)) << c;
  }
}

// line clips each pixel by hand: of the walk between any two of these ends
// (at the edges, just outside them, and far out, every distance within 16
// bits), exactly the pixels whose 1 x 1 rectangle clip_rect keeps are
// stored, rows counted as whole values.
TEST(Line, StoresThePixelsThatClipRectKeeps) {
  const Pixel ends[] = {{0, 0},        {319, 199},      {-1, -1},    {320, 200},
                        {319, -1},     {-1, 199},       {160, 255},  {160, 256},
                        {-16000, 100}, {16000, -16000}, {100, 16000}};
  auto kept = [](const std::vector<Pixel>& walk) {
    Pixels out;
    for (Pixel p : walk) {
      if (!rasterlib::clip_rect(p.x, p.y, 1, 1).empty()) out.insert(p);
    }
    return out;
  };
  for (Pixel a : ends) {
    for (Pixel b : ends) {
      const Ends e{a.x, a.y, b.x, b.y};
      GuardedFrame frame;
      draw(e, frame);
      EXPECT_TRUE(frame.shows(kept(walk_pixels(e)), kInk)) << e;
    }
  }
}

// Lines of every direction, most of them leaving the frame so that the walk
// goes on through cut pixels, from a fixed sequence of ends.
std::vector<Ends> many_lines(unsigned seed, int count) {
  std::vector<Ends> out;
  unsigned state = seed;
  auto next = [&state](int below) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<unsigned>(below));
  };
  for (int i = 0; i < count; ++i) {
    out.push_back({next(640) - 160, next(400) - 100, next(640) - 160, next(400) - 100});
  }
  return out;
}

std::vector<std::uint8_t> drawn(const std::vector<Ends>& lines, std::uint8_t* fb) {
  std::fill_n(fb, rasterlib::kFrameBytes, 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Ends& e = lines[i];
    line(static_cast<std::int16_t>(e.x1), static_cast<std::int16_t>(e.y1),
         static_cast<std::int16_t>(e.x2), static_cast<std::int16_t>(e.y2),
         static_cast<std::int16_t>(i % 255 + 1), fb);
  }
  return {fb, fb + rasterlib::kFrameBytes};
}

// Threads drawing at the same time, each into its own frame, each get the
// frame that drawing their lines alone gives: no call's steps reach another.
// Values shared between calls may live in registers in an optimised build
// and race unseen there; unoptimised or under a thread sanitizer they show.
TEST(Line, ThreadsDrawingAtOnceGetTheSerialFrames) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  std::vector<std::vector<Ends>> lines;
  std::vector<std::vector<std::uint8_t>> serial;
  GuardedFrame alone;
  for (int t = 0; t < kThreads; ++t) {
    lines.push_back(many_lines(static_cast<unsigned>(t) + 1, 400));
    serial.push_back(drawn(lines.back(), alone.fb()));
  }
  for (int round = 0; round < kRounds; ++round) {
    std::vector<GuardedFrame> frames(kThreads);
    std::latch start(kThreads);
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        drawn(lines[t], frames[t].fb());
      });
    }
    threads.clear();  // joins
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_TRUE(testsupport::same_bytes(serial[t], frames[t].fb()))
          << "thread " << t << ", round " << round;
      EXPECT_TRUE(frames[t].guards_intact()) << "thread " << t << ", round " << round;
    }
  }
}

// The distance is a 16-bit value: 40,000 columns wrap to -25,536, so the walk
// heads left from -20,000, round through -32,768 to 32,767 and down to its
// far end at 20,000 without ever entering the frame.
TEST(Line, DistancesWrapAsSixteenBitValues) {
  GuardedFrame frame;
  line(-20000, 100, 20000, 100, kColour, frame.fb());
  EXPECT_TRUE(frame.shows({}, kInk));
}

}  // namespace
