// box, filled_box, circle and ellipse: their pixels, and for circle and
// ellipse also the exact sequence of points they plot.
#include <stdexcept>
#include <vector>

#include "rasterlib/rasterlib.h"
#include "rasterlib/sprites/shape_steps.h"
#include "support/frame_check.h"

namespace {

using namespace rasterlib;
using namespace testsupport;

constexpr std::int16_t kColour = 0x3A7C;  // only the low byte is stored
constexpr std::uint8_t kInk = 0x7C;

// The points a circle or an ellipse plots, in order. A figure that plots far
// more points than any could fail rather than run on.
struct Recorder {
  std::vector<Pixel> points;
  void operator()(std::int16_t x, std::int16_t y) {
    if (points.size() == 1'000'000) throw std::runtime_error("runaway figure");
    points.push_back({x, y});
  }
};

std::vector<Pixel> circle_calls(int xc, int yc, int r) {
  Recorder rec;
  shape_steps::circle_points(static_cast<std::int16_t>(xc), static_cast<std::int16_t>(yc),
                             static_cast<std::int16_t>(r), rec);
  return rec.points;
}

std::vector<Pixel> ellipse_calls(int xc, int yc, int a, int b) {
  Recorder rec;
  shape_steps::ellipse_points(static_cast<std::int16_t>(xc), static_cast<std::int16_t>(yc),
                              static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), rec);
  return rec.points;
}

// The step positions (x, y) about the centre: the first point of each step's
// group of eight (circle) or four (ellipse).
std::vector<Pixel> circle_steps(int r) {
  std::vector<Pixel> calls = circle_calls(0, 0, r), out;
  for (std::size_t i = 0; i < calls.size(); i += 8) out.push_back({calls[i].x, -calls[i].y});
  return out;
}

std::vector<Pixel> ellipse_steps(int a, int b) {
  std::vector<Pixel> calls = ellipse_calls(0, 0, a, b), out;
  for (std::size_t i = 0; i < calls.size(); i += 4) out.push_back(calls[i]);
  return out;
}

Pixels rect(int x1, int y1, int x2, int y2) {
  Pixels out;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) out.insert({x, y});
  }
  return out;
}

// Plotted pixels with fewer than two plotted neighbours: where an outline
// that should close has a gap.
Pixels loose_ends(const Pixels& outline) {
  Pixels out;
  for (Pixel p : outline) {
    int neighbours = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if ((dx != 0 || dy != 0) && outline.contains({p.x + dx, p.y + dy})) ++neighbours;
      }
    }
    if (neighbours < 2) out.insert(p);
  }
  return out;
}

// ---------------------------------------------------------------- rectangles

struct Corners {
  std::int16_t x1, y1, x2, y2;
};

TEST(Box, AnyPairOfOppositeCornersInAnyOrderGivesTheSameOutline) {
  Pixels outline = rect(10, 20, 15, 20);
  outline.merge(rect(10, 28, 15, 28));
  outline.merge(rect(10, 20, 10, 28));
  outline.merge(rect(15, 20, 15, 28));
  for (Corners c : {Corners{10, 20, 15, 28}, Corners{15, 28, 10, 20}, Corners{15, 20, 10, 28},
                    Corners{10, 28, 15, 20}}) {
    GuardedFrame frame;
    box(c.x1, c.y1, c.x2, c.y2, kColour, frame.fb());
    EXPECT_TRUE(frame.shows(outline, kInk)) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST(FilledBox, OrdersItsCornersBeforeFilling) {
  for (Corners c : {Corners{10, 20, 5, 8}, Corners{5, 8, 10, 20}, Corners{5, 20, 10, 8},
                    Corners{10, 8, 5, 20}}) {
    GuardedFrame frame;
    filled_box(c.x1, c.y1, c.x2, c.y2, kColour, frame.fb());
    EXPECT_TRUE(frame.shows(rect(5, 8, 10, 20), kInk))
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST(Box, CoincidingCornersGiveOnePixel) {
  GuardedFrame outline, filled;
  box(7, 9, 7, 9, kColour, outline.fb());
  filled_box(7, 9, 7, 9, kColour, filled.fb());
  EXPECT_TRUE(outline.shows({{7, 9}}, kInk));
  EXPECT_TRUE(filled.shows({{7, 9}}, kInk));
}

TEST(Box, ReachingOutsideDrawsTheInsidePart) {
  GuardedFrame outline, filled;
  box(300, 190, 330, 205, kColour, outline.fb());
  filled_box(3, 210, -5, 195, kColour, filled.fb());
  Pixels inside = rect(300, 190, 319, 190);
  inside.merge(rect(300, 190, 300, 199));
  EXPECT_TRUE(outline.shows(inside, kInk));
  EXPECT_TRUE(filled.shows(rect(0, 195, 3, 199), kInk));
}

// ------------------------------------------------------------------- circles

TEST(Circle, SmallRadiiDrawWhatTheEllipseDraws) {
  for (std::int16_t r : {-7, 0, 1, 5, 20}) {
    GuardedFrame by_circle, by_ellipse;
    circle(100, 80, r, kColour, by_circle.fb());
    ellipse(100, 80, r, r, kColour, by_ellipse.fb());
    EXPECT_TRUE(by_circle.shows(by_ellipse.lit(), kInk)) << "r " << r;
  }
  GuardedFrame r20;
  circle(100, 80, 20, kColour, r20.fb());
  EXPECT_EQ(r20.at(100, 60), kInk);
  EXPECT_EQ(r20.at(120, 80), kInk);
}

TEST(Circle, RadiusZeroIsTheCentreAndANegativeRadiusNothing) {
  GuardedFrame zero;
  circle(100, 80, 0, kColour, zero.fb());
  EXPECT_TRUE(zero.shows({{100, 80}}, kInk));
  EXPECT_TRUE(circle_calls(100, 80, -1).empty());
  EXPECT_TRUE(circle_calls(100, 80, -32768).empty());
}

TEST(Circle, Radius21PlotsFifteenStepsInEightMirrorPositions) {
  const Pixel steps[] = {{0, 21}, {1, 21}, {2, 21},  {3, 21},  {4, 20},  {5, 20},  {6, 20}, {7, 19},
                         {8, 19}, {9, 18}, {10, 18}, {11, 17}, {12, 16}, {13, 16}, {14, 15}};
  const int xc = 150, yc = 90;
  std::vector<Pixel> expected;
  for (auto [x, y] : steps) {
    expected.insert(expected.end(), {{xc + x, yc - y},
                                     {xc + x, yc + y},
                                     {xc - x, yc - y},
                                     {xc - x, yc + y},
                                     {xc - y, yc + x},
                                     {xc + y, yc + x},
                                     {xc - y, yc - x},
                                     {xc + y, yc - x}});
  }
  EXPECT_EQ(circle_calls(xc, yc, 21), expected);
}

// A decision value of 0 takes the diagonal step: at x = 15 of r = 23.
TEST(Circle, ZeroDecisionStepsDiagonally) {
  const std::vector<Pixel> steps = {{0, 23},  {1, 23},  {2, 23},  {3, 23},  {4, 22},  {5, 22},
                                    {6, 22},  {7, 22},  {8, 21},  {9, 21},  {10, 20}, {11, 20},
                                    {12, 19}, {13, 18}, {14, 17}, {15, 16}, {16, 15}};
  EXPECT_EQ(circle_steps(23), steps);
}

// The steps end at x = 7r/10 whatever y is: for r = 56 the octants meet, for
// r = 57 the last step is (39, 41) and each diagonal keeps a pixel unplotted.
TEST(Circle, SevenTenthsBoundClosesRadius56AndLeavesGapsAt57) {
  const int xc = 160, yc = 100;
  std::vector<Pixel> steps56 = circle_steps(56), steps57 = circle_steps(57);
  ASSERT_EQ(steps56.size(), 40u);
  ASSERT_EQ(steps57.size(), 40u);
  EXPECT_EQ(steps56.back(), (Pixel{39, 39}));
  EXPECT_EQ(steps57.back(), (Pixel{39, 41}));

  GuardedFrame r56, r57;
  circle(xc, yc, 56, kColour, r56.fb());
  circle(xc, yc, 57, kColour, r57.fb());
  EXPECT_TRUE(loose_ends(r56.lit()).empty());
  Pixels ends;
  for (int sx : {-1, 1}) {
    for (int sy : {-1, 1}) {
      EXPECT_EQ(r57.at(xc + 40 * sx, yc + 40 * sy), 0) << sx << "," << sy;
      ends.insert({xc + 39 * sx, yc + 41 * sy});
      ends.insert({xc + 41 * sx, yc + 39 * sy});
    }
  }
  EXPECT_EQ(loose_ends(r57.lit()), ends);
}

// 7r is a 16-bit value: from r = 4682 on it wraps, and the truncated
// quotient bounds the steps.
TEST(Circle, BoundIsFormedInSixteenBits) {
  struct Case {
    int r;
    std::size_t calls;
  };
  for (Case c : {Case{4681, 3277 * 8}, Case{5000, 0}, Case{9363, 8}}) {
    EXPECT_EQ(circle_calls(160, 100, c.r).size(), c.calls) << "r " << c.r;
  }
}

// ------------------------------------------------------------------ ellipses

TEST(Ellipse, ThreeByTwoPlotsTwentyPointsOnSixteenPixels) {
  const int xc = 40, yc = 30;
  const std::vector<Pixel> relative = {
      {0, 2},  {0, 2},   {0, -2}, {0, -2}, {1, 2},  {-1, 2},  {1, -2}, {-1, -2}, {2, 2}, {-2, 2},
      {2, -2}, {-2, -2}, {3, 1},  {-3, 1}, {3, -1}, {-3, -1}, {3, 0},  {-3, 0},  {3, 0}, {-3, 0}};
  std::vector<Pixel> expected;
  for (Pixel p : relative) expected.push_back({xc + p.x, yc + p.y});
  EXPECT_EQ(ellipse_calls(xc, yc, 3, 2), expected);

  GuardedFrame frame;
  ellipse(xc, yc, 3, 2, kColour, frame.fb());
  EXPECT_TRUE(frame.shows(Pixels(expected.begin(), expected.end()), kInk));
}

// Region 1 ends at (4, 4) with d = 225, and the switch brings d to exactly 0,
// so the first step of region 2 keeps its column.
TEST(Ellipse, ZeroDecisionTakesNoDiagonalStep) {
  const std::vector<Pixel> steps = {{0, 5}, {1, 5}, {2, 5}, {3, 4}, {4, 4},
                                    {5, 3}, {5, 2}, {6, 1}, {6, 0}};
  EXPECT_EQ(ellipse_steps(6, 5), steps);
}

// With a = 32767 and b = 2, 2 a^2 b wraps to a negative py: region 1 is
// skipped, and d and py wrap again on the way through region 2.
TEST(Ellipse, RunningSumsWrapAsThirtyTwoBitValues) {
  const std::vector<Pixel> steps = {{0, 2}, {1, 1}, {1, 0}};
  EXPECT_EQ(ellipse_steps(32767, 2), steps);
}

// The ellipse restated without its running sums, with F(x, y) = b^2 x^2 +
// a^2 y^2 - a^2 b^2 worked in quarters: region 1 decides on F(x + 1, y - 1/2)
// less the quarter that a^2/4 drops, region 2 on F(x + 1/2, y - 1) plus the
// constant that the switch of regions leaves.
std::vector<Pixel> ellipse_steps_from_f(std::int64_t a, std::int64_t b) {
  const std::int64_t A = a * a, B = b * b;
  auto f1 = [&](std::int64_t x, std::int64_t y) {
    return 4 * B * (x + 1) * (x + 1) + A * (2 * y - 1) * (2 * y - 1) - 4 * A * B - A % 4;
  };
  auto f2 = [&](std::int64_t x, std::int64_t y) {
    return B * (2 * x + 1) * (2 * x + 1) + 4 * A * (y - 1) * (y - 1) - 4 * A * B;
  };
  std::vector<Pixel> out;
  std::int64_t x = 0, y = b;
  for (; B * x < A * y; ++x) {
    out.push_back({static_cast<int>(x), static_cast<int>(y)});
    if (f1(x, y) > 0) --y;
  }
  const std::int64_t d = f1(x, y) / 4 + (3 * (A - B) / 2 - 2 * (B * x + A * y)) / 2;
  const std::int64_t offset = 4 * d - f2(x, y);
  for (; y >= 0; --y) {
    out.push_back({static_cast<int>(x), static_cast<int>(y)});
    if (f2(x, y) + offset < 0) ++x;
  }
  return out;
}

TEST(Ellipse, EveryFrameSizedEllipseFollowsItsImplicitFunction) {
  for (int a = 0; a <= 160; ++a) {
    for (int b = 0; b <= 100; ++b) {
      ASSERT_EQ(ellipse_steps(a, b), ellipse_steps_from_f(a, b)) << "a " << a << ", b " << b;
    }
  }
}

TEST(Ellipse, ZeroWidthIsAColumn) {
  GuardedFrame frame;
  ellipse(50, 60, 0, 7, kColour, frame.fb());
  EXPECT_TRUE(frame.shows(rect(50, 53, 50, 67), kInk));
}

TEST(Ellipse, SignOfTheHorizontalAxisMakesNoDifference) {
  EXPECT_EQ(ellipse_calls(40, 30, -3, 2), ellipse_calls(40, 30, 3, 2));
  EXPECT_EQ(ellipse_calls(160, 100, -93, 41), ellipse_calls(160, 100, 93, 41));
}

TEST(Ellipse, ZeroHeightIsTheCentreWhateverTheWidth) {
  for (std::int16_t a : {0, 5, -300, 32767}) {
    GuardedFrame frame;
    ellipse(70, 20, a, 0, kColour, frame.fb());
    EXPECT_TRUE(frame.shows({{70, 20}}, kInk)) << "a " << a;
  }
}

// Also where 2 a^2 b overflows 32 bits and, for b = -32768, the running sums
// would otherwise cycle for ever.
TEST(Ellipse, NegativeHeightDrawsNothing) {
  for (int a : {0, 3, -3, 202, 32767}) {
    for (int b : {-1, -2, -1000, -32768}) {
      EXPECT_TRUE(ellipse_calls(100, 100, a, b).empty()) << a << "," << b;
    }
  }
}

// ---------------------------------------------------- figures beyond the frame

// Through dot, each point inside the frame is stored exactly as if nothing
// were cut and every point outside is dropped.
TEST(Figures, ReachingOutsideDrawOnlyTheirInsidePoints) {
  struct Figure {
    int xc, yc, a, b;  // a circle when b < 0
  };
  for (Figure f : {Figure{5, 195, 40, -1}, Figure{160, 100, 150, -1}, Figure{315, 3, 50, 30},
                   Figure{160, 100, 200, 120}, Figure{-20, 100, 60, 40}}) {
    GuardedFrame frame;
    auto xc = static_cast<std::int16_t>(f.xc), yc = static_cast<std::int16_t>(f.yc);
    auto a = static_cast<std::int16_t>(f.a), b = static_cast<std::int16_t>(f.b);
    std::vector<Pixel> calls;
    if (f.b < 0) {
      circle(xc, yc, a, kColour, frame.fb());
      calls = circle_calls(f.xc, f.yc, f.a);
    } else {
      ellipse(xc, yc, a, b, kColour, frame.fb());
      calls = ellipse_calls(f.xc, f.yc, f.a, f.b);
    }
    Pixels inside;
    for (Pixel p : calls) {
      if (in_frame(p)) inside.insert(p);
    }
    EXPECT_FALSE(inside.empty());
    EXPECT_TRUE(frame.shows(inside, kInk)) << f.xc << "," << f.yc << " " << f.a << "," << f.b;
  }
}

TEST(Figures, HugeArgumentsWriteNothingOutsideTheFrame) {
  GuardedFrame frame;
  circle(160, 100, 32767, kColour, frame.fb());
  ellipse(160, 100, 32767, 32767, kColour, frame.fb());
  ellipse(0, 0, -32768, 32767, kColour, frame.fb());
  ellipse(-32768, 32767, 5000, 3000, kColour, frame.fb());
  EXPECT_TRUE(frame.guards_intact());
}

}  // namespace
