// The real-time retrace: a 70 Hz signal taken from an injected time source,
// so that every instant can be visited without waiting for it.
#include "pc/wall_clock_beam.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "rasterlib/rasterlib.h"

namespace {

// Time that moves `step` ns at every look and as far as asked at every sleep.
class FakeTime final : public pc::TimeSource {
 public:
  std::uint64_t now_ns() override {
    std::uint64_t t = now;
    now += step;
    return t;
  }
  void sleep_ns(std::uint64_t ns) override {
    now += ns;
    slept += ns;
  }
  std::uint64_t now = 5'000'000'000;  // far from 0, so only time since the start counts
  std::uint64_t step = 0;
  std::uint64_t slept = 0;
};

constexpr std::uint64_t kStart = 5'000'000'000;

TEST(WallClockBeam, RetraceIsTheLast49Of449LinesOfEvery70thOfASecond) {
  FakeTime time;
  pc::WallClockBeam beam(time);
  struct Case {
    std::uint64_t at;  // ns since the beam was made
    bool retrace;
  };
  // A frame is 14,285,714.29 ns; its retrace starts 400/449 of the way in.
  const Case cases[] = {
      {0, false},         {12'726'694, false}, {12'726'695, true},
      {14'285'714, true}, {14'285'715, false}, {27'012'408, false},
      {27'012'409, true}, {999'999'999, true}, {1'000'000'000, false},
  };
  for (const Case& c : cases) {
    time.now = kStart + c.at;
    EXPECT_EQ(beam.sample_retrace(), c.retrace) << c.at << " ns";
  }
}

TEST(WallClockBeam, OneRetraceBeginsInEachOfASecondsSeventyFrames) {
  FakeTime time;
  pc::WallClockBeam beam(time);
  int begun = 0;
  bool was = false;
  for (std::uint64_t t = 0; t < 1'000'000'000; t += 50'000) {
    time.now = kStart + t;
    bool now = beam.sample_retrace();
    begun += now && !was;
    was = now;
  }
  EXPECT_EQ(begun, 70);
}

TEST(WallClockBeam, PollingForTheRetraceSleepsUntilItIsDue) {
  FakeTime time;
  time.step = 1'000;
  pc::WallClockBeam beam(time);
  int reads = 0;
  while (!beam.sample_retrace()) ASSERT_LT(++reads, 10);
  // Two reads outside the retrace, a sleep, and the third read sees it.
  EXPECT_EQ(reads, 2);
  EXPECT_GT(time.slept, 12'000'000u);
  EXPECT_GE(time.now, kStart + 12'726'695);
  EXPECT_LT(time.now, kStart + 14'285'714);
  // While in the retrace nothing sleeps: a wait for its end spins through it.
  std::uint64_t slept = time.slept;
  while (beam.sample_retrace()) {
  }
  EXPECT_EQ(time.slept, slept);
}

// pal_set loads the DAC once per real frame while the beam is installed.
TEST(WallClockBeam, PalSetLoadsInTheRetraceOfSuccessiveFrames) {
  pc::Machine& m = pc::machine();
  m.reset();
  FakeTime time;
  time.step = 1'000;
  pc::WallClockBeam beam(time);
  m.vga().set_retrace_clock(&beam);

  class FirstDacWrite final : public pc::PortObserver {
   public:
    explicit FirstDacWrite(FakeTime& t) : time_(t) {}
    void port_written(std::uint16_t port, std::uint8_t) override {
      if (port == pc::kPortDacData && !seen) seen = true, at = time_.now - kStart;
    }
    void port_read(std::uint16_t, std::uint8_t) override {}
    bool seen = false;
    std::uint64_t at = 0;

   private:
    FakeTime& time_;
  };
  std::vector<std::uint8_t> palette(pc::kDacBytes, 33);
  for (std::uint64_t frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    FirstDacWrite first(time);
    m.vga().set_port_observer(&first);
    rasterlib::pal_set(palette.data());
    m.vga().set_port_observer(nullptr);
    ASSERT_TRUE(first.seen);
    // Within the retrace of this frame: from 400/449 of it to its end.
    EXPECT_GE(first.at * 70, frame * 1'000'000'000 + 890'868'596);
    EXPECT_LT(first.at * 70, (frame + 1) * 1'000'000'000);
  }
  m.reset();
}

}  // namespace
