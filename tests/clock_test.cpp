// Milliseconds and delay of the emulated clock: frame n starts at
// n * 1000 / 70 ms, headless runs give the same values every time, a delay
// moves the clock on by at least what it was asked, and a window's beam
// makes them follow real time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/wall_clock_beam.h"

namespace {

std::uint64_t frame_start_ms(std::uint64_t frame) {
  return frame * 1000 / 70;
}

TEST(Clock, EachCallGivesTheStartOfTheFrameTheMachineCounts) {
  pc::Machine m;
  std::uint64_t last = 0;
  std::vector<std::uint64_t> seen;
  while (m.frame() < 300) {
    const std::uint64_t now = m.milliseconds();
    ASSERT_EQ(now, frame_start_ms(m.frame())) << "at frame " << m.frame();
    ASSERT_GE(now, last);
    if (seen.empty() || seen.back() != now) seen.push_back(now);
    last = now;
  }
  // One value per frame from frame 0 to 300, in steps of 14 or 15 ms.
  ASSERT_EQ(seen.size(), 301u);
  EXPECT_EQ(seen[1], 14u);
  EXPECT_EQ(seen[2], 28u);
  EXPECT_EQ(seen[70], 1000u);
  EXPECT_EQ(seen[299], 4271u);
}

// A scripted run of a program that delays, waits for keys and notes the
// time of each: everything it sees comes from the emulated clock.
std::vector<std::string> scripted_run() {
  pc::Machine m;
  std::vector<pc::TimedEvent> events;
  std::string error;
  EXPECT_TRUE(pc::parse_input_script("20 key a\n+33 key b\n+100 key c\n", events, error)) << error;
  m.play_script(std::move(events), "test");
  std::vector<std::string> noted;
  for (int keys = 0; keys < 3;) {
    m.delay(25);
    pc::Registers r;
    r.ax = 0x0100;
    m.int16(r);
    if (r.zf) continue;
    r.ax = 0x0000;
    m.int16(r);
    ++keys;
    noted.push_back(std::to_string(r.al()) + " at " + std::to_string(m.milliseconds()) +
                    " ms, frame " + std::to_string(m.frame()));
  }
  return noted;
}

TEST(Clock, AScriptedRunSeesTheSameTimesEveryTime) {
  const std::vector<std::string> first = scripted_run();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(scripted_run(), first);
  // The keys come at frames 20, 53 and 153, each seen at the end of the
  // delay in which its frame began, at that frame's start in milliseconds.
  EXPECT_EQ(first, (std::vector<std::string>{"97 at 285 ms, frame 20", "98 at 771 ms, frame 54",
                                             "99 at 2200 ms, frame 154"}));
}

TEST(Clock, DelayMovesTheClockOnByAtLeastWhatIsAsked) {
  pc::Machine m;
  for (std::uint64_t ms : {0u, 1u, 14u, 15u, 29u, 100u, 1000u, 12345u}) {
    SCOPED_TRACE(ms);
    const std::uint64_t before = m.milliseconds();
    const std::uint64_t frame_before = m.frame();
    m.delay(ms);
    const std::uint64_t after = m.milliseconds();
    EXPECT_GE(after - before, ms);
    // No more than the frame that reaches it, and the reads around it.
    EXPECT_LE(after - before, ms + 30);
    EXPECT_EQ(after, frame_start_ms(m.frame()));
    EXPECT_GE(m.frame() - frame_before, ms * 70 / 1000);
  }
}

TEST(Clock, ResetStartsTheMillisecondsAgain) {
  pc::Machine m;
  m.delay(500);
  EXPECT_GE(m.milliseconds(), 500u);
  m.reset();
  EXPECT_EQ(m.milliseconds(), 0u);
}

TEST(Clock, SettingTheBiosTickCountLeavesTheMillisecondsAlone) {
  pc::Machine m;
  m.delay(300);
  const std::uint64_t before = m.milliseconds();
  pc::Registers set;
  set.ax = 0x0100;
  set.cx = 0x0010;
  m.int1a(set);
  EXPECT_LE(m.milliseconds() - before, 15u);
}

// Time that moves a microsecond at every look and as far as asked at every sleep.
class FakeTime final : public pc::TimeSource {
 public:
  std::uint64_t now_ns() override { return now += 1000; }
  void sleep_ns(std::uint64_t ns) override { now += ns; }
  std::uint64_t now = 7'000'000'000;
};

TEST(Clock, InAWindowTheMillisecondsFollowRealTime) {
  pc::Machine m;
  m.delay(100);  // time counted before the window stays counted
  const std::uint64_t headless = m.milliseconds();
  FakeTime time;
  pc::WallClockBeam beam(time);
  m.vga().set_retrace_clock(&beam);
  const std::uint64_t opened = m.milliseconds();
  EXPECT_GE(opened, headless);
  EXPECT_LE(opened - headless, 15u);

  time.now += 2'000'000'000;  // two seconds with no read at all
  const std::uint64_t later = m.milliseconds();
  EXPECT_GE(later - opened, 1985u);
  EXPECT_LE(later - opened, 2015u);

  const std::uint64_t before_ns = time.now;
  m.delay(500);
  const std::uint64_t waited_ns = time.now - before_ns;
  EXPECT_GE(m.milliseconds() - later, 500u);
  // Really waited (slept, by the beam), within a frame of what was asked.
  EXPECT_GE(waited_ns, 485'000'000u);
  EXPECT_LE(waited_ns, 530'000'000u);
  m.vga().set_retrace_clock(nullptr);
}

}  // namespace
