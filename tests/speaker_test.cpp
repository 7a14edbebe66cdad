// The timer chip's channel 2 and port 61h, read back as programs read them,
// and the speaker's stream they make: the tones a program programs, their
// lengths in frames, silence where the gate or the speaker is off, the
// teletype's bell, and the library's sound calls.
#include "pc/speaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "pc/interval_timer.h"
#include "pc/machine.h"
#include "rasterlib/rasterlib.h"
#include "support/sound_analysis.h"

namespace {

using pc::IntervalTimer;
using pc::kPortSystemControl;
using pc::kPortTimerChannel2;
using pc::kPortTimerControl;
using pc::kSamplesPerFrame;

constexpr pc::SpeakerTime ticks(std::uint64_t n) {
  return n * pc::kUnitsPerTick;
}

// ------------------------------------------------------------ the chip alone

void load(IntervalTimer& t, std::uint8_t mode, std::uint32_t count, pc::SpeakerTime now) {
  t.out(kPortTimerControl, static_cast<std::uint8_t>(0xB0 | mode << 1), now);
  t.out(kPortTimerChannel2, static_cast<std::uint8_t>(count & 0xFF), now);
  t.out(kPortTimerChannel2, static_cast<std::uint8_t>(count >> 8 & 0xFF), now);
}

std::uint16_t latched_count(IntervalTimer& t, pc::SpeakerTime now) {
  t.out(kPortTimerControl, 0x80, now);  // channel 2, latch
  const std::uint8_t low = t.in(kPortTimerChannel2, now);
  return static_cast<std::uint16_t>(low | t.in(kPortTimerChannel2, now) << 8);
}

bool output_bit(IntervalTimer& t, pc::SpeakerTime now) {
  return (t.in(kPortSystemControl, now) & pc::kChannel2Output) != 0;
}

struct Reading {
  std::uint64_t tick;
  std::uint16_t count;
  bool output;
};

struct ModeCase {
  const char* name;
  std::uint8_t mode;
  std::uint32_t count;
  std::uint8_t port61;         // written at tick 0, after the count
  std::uint64_t gate_rise_at;  // 0: the gate stays as written
  std::vector<Reading> readings;
};

TEST(IntervalTimer, CountsAndOutputsOfEachModeOverTime) {
  const std::vector<ModeCase> cases = {
      {"mode 0 counts down, goes high at 0 and wraps",
       0,
       1000,
       0x01,
       0,
       {{0, 1000, false},
        {400, 600, false},
        {999, 1, false},
        {1000, 0, true},
        {1010, 0xFFF6, true}}},
      {"mode 0 with the gate low holds its count",
       0,
       1000,
       0x00,
       0,
       {{0, 1000, false}, {5000, 1000, false}}},
      {"mode 1 waits for the gate, then is low for its count",
       1,
       500,
       0x00,
       100,
       {{50, 500, true}, {100, 500, false}, {350, 250, false}, {599, 1, false}, {600, 0, true}}},
      {"mode 2 drops for the last tick of each period",
       2,
       100,
       0x01,
       0,
       {{0, 100, true}, {98, 2, true}, {99, 1, false}, {100, 100, true}, {199, 1, false}}},
      {"mode 3 is high for the first half, counting down by two",
       3,
       100,
       0x01,
       0,
       {{0, 100, true},
        {10, 80, true},
        {49, 2, true},
        {50, 100, false},
        {99, 2, false},
        {100, 100, true}}},
      {"mode 3 odd: the larger half high",
       3,
       7,
       0x01,
       0,
       {{3, 1, true}, {4, 7, false}, {6, 3, false}, {7, 7, true}}},
      {"mode 3 gated off is held high", 3, 100, 0x02, 0, {{0, 100, true}, {60, 100, true}}},
      {"mode 3 restarts its period when the gate rises",
       3,
       100,
       0x00,
       1030,
       {{1030, 100, true}, {1079, 2, true}, {1080, 100, false}}},
      {"a count of 0 is 65536",
       0,
       0,
       0x01,
       0,
       {{0, 0, false}, {1, 0xFFFF, false}, {65536, 0, true}}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    IntervalTimer t;
    load(t, c.mode, c.count, 0);
    t.out(kPortSystemControl, c.port61, 0);
    bool risen = c.gate_rise_at == 0;
    for (const Reading& r : c.readings) {
      if (!risen && r.tick >= c.gate_rise_at) {
        t.out(kPortSystemControl, static_cast<std::uint8_t>(c.port61 | pc::kSpeakerGate),
              ticks(c.gate_rise_at));
        risen = true;
      }
      SCOPED_TRACE(testing::Message() << "at tick " << r.tick);
      EXPECT_EQ(latched_count(t, ticks(r.tick)), r.count);
      EXPECT_EQ(output_bit(t, ticks(r.tick)), r.output);
    }
  }
}

TEST(IntervalTimer, ByteAccessLatchReadBackAndOtherChannels) {
  IntervalTimer t;
  // Low byte only, then high byte only.
  t.out(kPortSystemControl, pc::kSpeakerGate, 0);
  t.out(kPortTimerControl, 0x90, 0);  // channel 2, low byte, mode 0
  t.out(kPortTimerChannel2, 0x40, 0);
  EXPECT_EQ(t.count(0), 0x40);
  EXPECT_EQ(t.in(kPortTimerChannel2, 0), 0x40);
  t.out(kPortTimerControl, 0xA0, 0);  // high byte, mode 0
  t.out(kPortTimerChannel2, 0x12, 0);
  EXPECT_EQ(t.count(0), 0x1200);
  EXPECT_EQ(t.in(kPortTimerChannel2, ticks(0x100)), 0x11);

  // A latch holds its value until both bytes are read, however late.
  load(t, 0, 1000, 0);
  t.out(kPortSystemControl, pc::kSpeakerGate, 0);
  t.out(kPortTimerControl, 0x80, ticks(10));
  EXPECT_EQ(t.in(kPortTimerChannel2, ticks(500)), 990 & 0xFF);
  EXPECT_EQ(t.in(kPortTimerChannel2, ticks(700)), 990 >> 8);
  // Live reads then follow the count again, a byte at a time.
  EXPECT_EQ(t.in(kPortTimerChannel2, ticks(700)), 300 & 0xFF);

  // Read-back: the status byte of channel 2 (output, null count, access, mode).
  t.out(kPortTimerControl, 0xB6, ticks(800));  // low then high, mode 3, no count yet
  t.out(kPortTimerControl, 0xE8, ticks(800));  // read-back, status only, channel 2
  EXPECT_EQ(t.in(kPortTimerChannel2, ticks(800)), 0x80 | 0x40 | 0x30 | 3 << 1);
  t.out(kPortTimerChannel2, 0x00, ticks(800));
  t.out(kPortTimerChannel2, 0x01, ticks(800));
  t.out(kPortTimerControl, 0xC8, ticks(900));  // status and count
  EXPECT_EQ(t.in(kPortTimerChannel2, ticks(950)), 0x80 | 0x30 | 3 << 1);
  const std::uint8_t low = t.in(kPortTimerChannel2, ticks(990));
  EXPECT_EQ(low | t.in(kPortTimerChannel2, ticks(990)) << 8, 256 - 2 * 100);

  // Channels 0 and 1 keep their BIOS rates: their control words leave 2 be.
  const SCOPED_TRACE("channel 0 and 1 control words");
  const std::uint16_t before = t.count(ticks(1000));
  t.out(kPortTimerControl, 0x36, ticks(1000));
  t.out(kPortTimerControl, 0x54, ticks(1000));
  EXPECT_EQ(t.count(ticks(1000)), before);
  EXPECT_TRUE(t.wave().period == 0 || t.wave().period == 256);
}

TEST(IntervalTimer, Port61KeepsItsLowBitsAndShowsRefreshAndOutput) {
  IntervalTimer t;
  load(t, 3, 1000, 0);
  t.out(kPortSystemControl, 0xFF, 0);
  EXPECT_EQ(t.in(kPortSystemControl, 0), 0x0F | pc::kChannel2Output);
  EXPECT_EQ(t.in(kPortSystemControl, ticks(18)), 0x0F | pc::kRefreshToggle | pc::kChannel2Output);
  EXPECT_EQ(t.in(kPortSystemControl, ticks(540)), 0x0F);
  t.out(kPortSystemControl, 0x0C, ticks(600));
  EXPECT_EQ(t.in(kPortSystemControl, ticks(612)), 0x0C | pc::kChannel2Output);  // gated: high
  EXPECT_FALSE(t.wave().sounding);
  t.out(kPortSystemControl, 0x03, ticks(700));
  EXPECT_TRUE(t.wave().sounding);
  EXPECT_EQ(t.wave().period, 1000u);
  EXPECT_EQ(t.wave().high, 500u);
}

// ------------------------------------------------------- the machine's stream

// Keeps every sample the machine plays.
class Capture final : public pc::SoundSink {
 public:
  explicit Capture(std::vector<std::int16_t>& into, bool& ended) : into_(into), ended_(ended) {}
  void play(const std::int16_t* samples, std::size_t count) override {
    into_.insert(into_.end(), samples, samples + count);
  }
  void run_ending() override { ended_ = true; }

 private:
  std::vector<std::int16_t>& into_;
  bool& ended_;
};

void run_frames(pc::Machine& m, std::uint64_t n) {
  const std::uint64_t until = m.frame() + n;
  while (m.frame() < until) m.vga().in(pc::kPortInputStatus1);
}

struct Segment {
  std::uint8_t port61;
  std::uint64_t frames;
};

struct StreamCase {
  const char* name;
  std::uint8_t mode;
  std::uint32_t divisor;  // 0 for 65536
  std::vector<Segment> segments;
};

bool audible(const StreamCase& c, const Segment& s) {
  return (s.port61 & 3) == 3 && (c.mode == 2 || c.mode == 3);
}

TEST(SpeakerStream, DivisorsAndGatesGiveTheirSquareWavesFrameByFrame) {
  const std::vector<StreamCase> cases = {
      {"440 Hz, on, gate off, on again", 3, 2712, {{0x03, 20}, {0x02, 10}, {0x03, 15}}},
      {"the bell's tone, speaker off then on", 3, 1331, {{0x01, 5}, {0x03, 12}, {0x00, 3}}},
      {"high: 11.9 kHz", 3, 100, {{0x03, 8}}},
      {"low: 238 Hz", 3, 5000, {{0x03, 14}, {0x01, 2}}},
      {"lowest: a count of 0", 3, 0, {{0x03, 60}}},
      {"odd divisor", 3, 1001, {{0x03, 10}}},
      {"rate generator pulses", 2, 1193, {{0x03, 10}, {0x02, 4}}},
      {"one-shot modes are not heard", 1, 2712, {{0x03, 6}, {0x02, 3}, {0x03, 6}}},
      {"neither is mode 0", 0, 2712, {{0x03, 6}}},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int16_t> samples;
    bool ended = false;
    auto m = std::make_unique<pc::Machine>();
    m->attach_sound(std::make_unique<Capture>(samples, ended));
    m->out(kPortTimerControl, static_cast<std::uint8_t>(0xB0 | c.mode << 1));
    m->out(kPortTimerChannel2, static_cast<std::uint8_t>(c.divisor & 0xFF));
    m->out(kPortTimerChannel2, static_cast<std::uint8_t>(c.divisor >> 8 & 0xFF));
    std::uint64_t frames = 0;
    for (const Segment& s : c.segments) {
      m->out(kPortSystemControl, s.port61);
      run_frames(*m, s.frames);
      frames += s.frames;
    }
    m->out(kPortSystemControl, 0);
    m->end_run();
    EXPECT_TRUE(ended);
    // Every frame that began, and the one in progress at the end.
    ASSERT_EQ(samples.size(), (frames + 1) * kSamplesPerFrame);

    const double expected = 1193182.0 / (c.divisor == 0 ? 65536 : c.divisor);
    std::size_t at = 0;
    for (const Segment& s : c.segments) {
      SCOPED_TRACE(testing::Message() << "port 61h " << int{s.port61} << " from sample " << at);
      const std::size_t n = s.frames * kSamplesPerFrame;
      if (audible(c, s)) {
        EXPECT_NEAR(testsupport::fundamental(&samples[at], n), expected, expected / 100);
        // Sounding from the segment's first sample to its last.
        EXPECT_NE(samples[at] | samples[at + 1] | samples[at + 2], 0);
        EXPECT_FALSE(testsupport::silent(&samples[at + n - kSamplesPerFrame], kSamplesPerFrame));
      } else {
        EXPECT_TRUE(testsupport::silent(&samples[at], n));
      }
      at += n;
    }
    EXPECT_TRUE(testsupport::silent(&samples[at], kSamplesPerFrame));
  }
}

TEST(SpeakerStream, ALongToneKeepsItsPhaseAcrossFramesAndTheLevelsAreFull) {
  // 630 samples a frame are 17045.46 ticks: a wave of 1000 ticks does not
  // fit a frame whole, so a phase restarted at each frame would show as a
  // fundamental off by far more than the 1 % allowed.
  std::vector<std::int16_t> samples;  // outlives the machine, which plays to it as it goes
  bool ended = false;
  auto m = std::make_unique<pc::Machine>();
  m->attach_sound(std::make_unique<Capture>(samples, ended));
  m->out(kPortTimerControl, 0xB6);
  m->out(kPortTimerChannel2, 0xE8);
  m->out(kPortTimerChannel2, 0x03);  // 1000
  m->out(kPortSystemControl, 3);
  run_frames(*m, 70);
  ASSERT_EQ(samples.size(), 70 * kSamplesPerFrame);
  EXPECT_NEAR(testsupport::fundamental(samples), 1193.182, 0.05);
  EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), pc::kSpeakerAmplitude);
  EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -pc::kSpeakerAmplitude);
}

TEST(SpeakerStream, PortReadsMoveTheTimeWithinAFrameAndThenTheFrames) {
  auto m = std::make_unique<pc::Machine>();
  // Mode 3 at 19.9 Hz: the output stays high for 30000 ticks, 1.76 frames.
  m->out(kPortTimerControl, 0xB6);
  m->out(kPortTimerChannel2, 60000 & 0xFF);
  m->out(kPortTimerChannel2, 60000 >> 8);
  m->out(kPortSystemControl, 3);
  const std::uint64_t start = m->frame();
  // The first reads of a frame only step the time within it.
  m->out(kPortTimerControl, 0x80);
  const std::uint8_t low = m->in(kPortTimerChannel2);
  const std::uint16_t first = static_cast<std::uint16_t>(low | m->in(kPortTimerChannel2) << 8);
  m->out(kPortTimerControl, 0x80);
  const std::uint8_t low2 = m->in(kPortTimerChannel2);
  const std::uint16_t second = static_cast<std::uint16_t>(low2 | m->in(kPortTimerChannel2) << 8);
  EXPECT_LT(second, first);
  EXPECT_EQ(m->frame(), start);
  // A program polling for the output to drop gets there.
  int reads = 0;
  while ((m->in(kPortSystemControl)&pc::kChannel2Output) && reads < 100000) ++reads;
  EXPECT_LT(reads, 100000);
  // Into the second frame: the first's reads stepped it to 624 of its 630
  // samples and then moved the beam on.
  EXPECT_EQ(m->frame(), start + 1);
}

TEST(SpeakerStream, TheTeletypeBellSoundsHalfASecondAt896Hz) {
  std::vector<std::int16_t> samples;  // outlives the machine, which plays to it as it goes
  bool ended = false;
  auto m = std::make_unique<pc::Machine>();
  m->attach_sound(std::make_unique<Capture>(samples, ended));
  std::vector<std::uint8_t> screen_before(m->screen(), m->screen() + 64000);
  pc::Registers r;
  r.ax = 0x0E07;
  r.bx = 0x000F;
  m->int10(r);
  // The call returns once the bell has ended, the speaker as it was.
  EXPECT_EQ(m->milliseconds(), 500u);
  EXPECT_EQ(m->in(kPortSystemControl)&3, 0);
  EXPECT_EQ(m->bios().cursor_column(), 0);
  EXPECT_TRUE(std::equal(screen_before.begin(), screen_before.end(), m->screen()));
  run_frames(*m, 5);
  m->end_run();
  const testsupport::Span span = testsupport::sounding_span(samples);
  EXPECT_EQ(span.begin, 0u);
  const double frames = static_cast<double>(span.end) / kSamplesPerFrame;
  EXPECT_NEAR(frames, 35, 1);
  EXPECT_NEAR(testsupport::fundamental(&samples[0], span.end), 1193182.0 / 1331, 8.96);
}

// ------------------------------------------------------------- the library

TEST(LibrarySound, SoundNosoundNoteAndTune) {
  pc::Machine& m = pc::machine();
  m.reset();
  std::vector<std::int16_t> samples;
  bool ended = false;
  pc::SoundSink& sink = m.attach_sound(std::make_unique<Capture>(samples, ended));
  struct Tone {
    unsigned hz;
    double heard;
  };
  for (const Tone t :
       {Tone{440, 440}, Tone{5000, 5000}, Tone{19, 19}, Tone{3, 1193182.0 / 65536}}) {
    SCOPED_TRACE(testing::Message() << t.hz << " Hz");
    samples.clear();
    rasterlib::sound(t.hz);
    pc::delay(1000);
    rasterlib::nosound();
    pc::delay(100);
    EXPECT_NEAR(testsupport::fundamental(samples), t.heard, t.heard / 100);
    const testsupport::Span span = testsupport::sounding_span(samples);
    EXPECT_NEAR(static_cast<double>(span.end - span.begin) / kSamplesPerFrame, 70, 1);
    EXPECT_EQ(m.in(kPortSystemControl)&3, 0);
  }

  // The other bits of port 61h are the program's.
  m.out(kPortSystemControl, 0x0C);
  rasterlib::sound(1000);
  EXPECT_EQ(m.in(kPortSystemControl)&0x0F, 0x0F);
  rasterlib::sound(0);
  EXPECT_EQ(m.in(kPortSystemControl)&0x0F, 0x0C);

  // A tune: two notes alike, a rest, a third; each as long as it says,
  // the last kNoteGapMs of a note silent.
  samples.clear();
  const rasterlib::Note notes[] = {{523, 200}, {523, 200}, {0, 100}, {784, 400}};
  rasterlib::tune(notes);
  const std::uint64_t total = m.milliseconds();
  pc::delay(100);
  EXPECT_NEAR(static_cast<double>(samples.size()) / 44.1, 900 + 100, 30);
  EXPECT_GE(total, 900u);
  // Sounding stretches, in frames.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t f = 0; f * kSamplesPerFrame < samples.size(); ++f) {
    const bool on = !testsupport::silent(&samples[f * kSamplesPerFrame], kSamplesPerFrame);
    if (on && (runs.empty() || runs.back().second != f)) runs.push_back({f, f});
    if (on) runs.back().second = f + 1;
  }
  ASSERT_EQ(runs.size(), 3u);
  for (auto [first, end] : runs) {
    SCOPED_TRACE(testing::Message() << "frames " << first << " to " << end);
    EXPECT_NEAR(testsupport::fundamental(&samples[first * kSamplesPerFrame],
                                         (end - first) * kSamplesPerFrame),
                first < 30 ? 523 : 784, 8);
  }
  EXPECT_NEAR(static_cast<double>(runs[0].second - runs[0].first), (200 - 15) * 0.07, 1);
  EXPECT_NEAR(static_cast<double>(runs[2].second - runs[2].first), (400 - 15) * 0.07, 1);
  EXPECT_NEAR(static_cast<double>(runs[2].first - runs[1].second), (100 + 15) * 0.07, 1);
  m.detach_sound(&sink);
  m.reset();
}

}  // namespace
