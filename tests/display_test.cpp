// The display side of the emulated adapter: the one 6-bit to 8-bit colour
// conversion, what a display is told and when, and the picture it is shown.
#include "pc/display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/colour.h"
#include "pc/machine.h"

namespace {

TEST(Colour, LevelsSpreadOverEightBitsAndComeBackExactly) {
  int previous = -1;
  for (int v = 0; v < 64; ++v) {
    SCOPED_TRACE(testing::Message() << "level " << v);
    const int c = base::channel_from_level(static_cast<std::uint8_t>(v));
    EXPECT_GT(c, previous);
    EXPECT_LE(std::abs(c - v * 255.0 / 63.0), 1.0);
    EXPECT_EQ(base::level_from_channel(static_cast<std::uint8_t>(c)), v);
    EXPECT_EQ(base::channel_from_level(static_cast<std::uint8_t>(v | 0xC0)), c);  // six bits count
    previous = c;
  }
  EXPECT_EQ(base::channel_from_level(0), 0);
  EXPECT_EQ(base::channel_from_level(63), 255);
  // Any channel, not only the kit's own, goes to its nearest level.
  for (int c = 0; c < 256; ++c) {
    const int level = base::level_from_channel(static_cast<std::uint8_t>(c));
    EXPECT_LE(std::abs(level - c * 63.0 / 255.0), 0.5) << "channel " << c;
  }
}

// Writes each notice, and the picture shown with it, into a log.
struct Notice {
  std::string what;
  pc::ScreenPicture picture;
};

class RecordingDisplay final : public pc::Display {
 public:
  explicit RecordingDisplay(std::vector<Notice>& log) : log_(log) {}
  void mode_changing(const pc::VgaHardware& vga) override { note("mode", vga); }
  void retrace_began(const pc::VgaHardware& vga) override { note("retrace", vga); }
  void run_ending(const pc::VgaHardware& vga) override { note("end", vga); }

 private:
  void note(const char* what, const pc::VgaHardware& vga) {
    log_.push_back({what, {}});
    pc::capture_screen(vga, log_.back().picture);
  }
  std::vector<Notice>& log_;
};

class DisplayTest : public ::testing::Test {
 protected:
  DisplayTest() : m(std::make_unique<pc::Machine>()) {
    m->attach_display(std::make_unique<RecordingDisplay>(log));
  }

  void set_mode(std::uint8_t al) {
    pc::Registers regs;
    regs.ax = al;
    m->int10(regs);
  }
  void set_register(std::uint8_t reg, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    m->vga().out(pc::kPortDacWriteIndex, reg);
    for (std::uint8_t level : {r, g, b}) m->vga().out(pc::kPortDacData, level);
  }
  void fill_memory(std::uint8_t seed) {
    for (std::size_t i = 0; i < pc::kDisplayMemorySize; ++i)
      m->screen()[i] = static_cast<std::uint8_t>(i * 7 + seed);
  }

  std::vector<Notice> log;
  std::unique_ptr<pc::Machine> m;
};

TEST_F(DisplayTest, EveryModeSetIsToldWhileTheCardStillShowsTheOldPicture) {
  set_mode(pc::kMode320x200x256);
  fill_memory(1);
  set_register(1, 63, 0, 31);
  set_mode(
      pc::kMode320x200x256);  // the same mode again clears the screen: the picture is seen first
  fill_memory(2);
  set_mode(0x12);  // not a mode this card has: nothing happens
  set_register(2, 1, 2, 3);
  set_mode(pc::kModeText80x25);

  ASSERT_EQ(log.size(), 3u);
  for (const Notice& n : log) EXPECT_EQ(n.what, "mode");
  EXPECT_EQ(log[0].picture.mode, pc::kModeText80x25);
  EXPECT_EQ(log[1].picture.mode, pc::kMode320x200x256);
  EXPECT_EQ(log[2].picture.mode, pc::kMode320x200x256);
  for (std::size_t i = 0; i < pc::kScreenBytes; ++i) {
    ASSERT_EQ(log[1].picture.pixels[i], static_cast<std::uint8_t>(i * 7 + 1)) << "pixel " << i;
    ASSERT_EQ(log[2].picture.pixels[i], static_cast<std::uint8_t>(i * 7 + 2)) << "pixel " << i;
  }
  // The colours are the DAC as the program left it, not yet the BIOS's own.
  const std::uint8_t first[] = {255, 0, 125}, second[] = {4, 8, 12};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(log[1].picture.colours[3 + c], first[c]);
    EXPECT_EQ(log[2].picture.colours[6 + c], second[c]);
  }
}

TEST_F(DisplayTest, ARetraceIsToldAtTheFirstReadThatSeesIt) {
  struct Case {
    std::string bits;  // what successive status reads find
    std::vector<std::size_t> told_at;
  };
  const Case cases[] = {
      {"0110111", {1, 4}},
      {"1111", {0}},
      {"0000", {}},
      {"0101010", {1, 3, 5}},
  };
  class Scripted final : public pc::RetraceClock {
   public:
    std::string bits;
    std::size_t next = 0;
    bool sample_retrace() override { return bits[next++] == '1'; }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    m->reset();
    log.clear();
    Scripted clock;
    clock.bits = c.bits;
    m->vga().set_retrace_clock(&clock);
    std::vector<std::size_t> told_at;
    for (std::size_t i = 0; i < c.bits.size(); ++i) {
      std::size_t before = log.size();
      m->vga().in(pc::kPortInputStatus1);
      if (log.size() > before) told_at.push_back(i);
    }
    EXPECT_EQ(told_at, c.told_at);
    m->vga().set_retrace_clock(nullptr);
  }
  // The virtual beam: one retrace every 16 reads, the first at read 12.
  m->reset();
  log.clear();
  for (int i = 0; i < 64; ++i) m->vga().in(pc::kPortInputStatus1);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].what, "retrace");
}

TEST_F(DisplayTest, DisplaysStayAcrossResetAndHearTheEndOfTheRun) {
  set_mode(pc::kMode320x200x256);
  m->reset();
  set_mode(pc::kMode320x200x256);
  EXPECT_EQ(log.size(), 2u);
  fill_memory(3);
  log.clear();
  m.reset();  // the machine goes, as at the end of a program
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].what, "end");
  EXPECT_EQ(log[0].picture.pixels[319], static_cast<std::uint8_t>(319 * 7 + 3));
}

// A window keeps the retrace to its own clock, plugged in when it opens, as
// the SDL window does; a reset must not hand the retrace back to the beam.
TEST(MachineReset, KeepsTheOpenWindowsRetraceClockAndOnlyThat) {
  class AlwaysInRetrace final : public pc::RetraceClock {
   public:
    bool sample_retrace() override { return true; }
  };
  class ClockedWindow final : public pc::Display {
   public:
    pc::RetraceClock* retrace_clock() override { return &clock; }
    AlwaysInRetrace clock;
  };
  pc::Machine m;
  auto owned = std::make_unique<ClockedWindow>();
  ClockedWindow* window = owned.get();
  m.set_window(std::move(owned));
  m.vga().set_retrace_clock(window->retrace_clock());

  m.reset();
  EXPECT_EQ(m.vga().retrace_clock(), &window->clock);
  // At power-on the virtual beam is outside retrace: a set bit is the clock's.
  EXPECT_EQ(m.vga().in(pc::kPortInputStatus1)&pc::kStatusVerticalRetrace,
            pc::kStatusVerticalRetrace);

  m.set_window(nullptr);
  m.vga().set_retrace_clock(nullptr);  // as the closing window does
  m.reset();
  EXPECT_EQ(m.vga().retrace_clock(), nullptr);
  EXPECT_EQ(m.vga().in(pc::kPortInputStatus1)&pc::kStatusVerticalRetrace, 0);

  // A display that is not the window leaves the retrace to the beam.
  m.attach_display(std::make_unique<ClockedWindow>());
  m.reset();
  EXPECT_EQ(m.vga().retrace_clock(), nullptr);
}

TEST_F(DisplayTest, TextModeIsShownAsAPlainScreenInColourZero) {
  fill_memory(5);
  set_register(0, 10, 20, 30);
  pc::ScreenPicture p;
  pc::capture_screen(m->vga(), p);
  EXPECT_EQ(p.mode, pc::kModeText80x25);
  for (std::size_t i = 0; i < pc::kScreenBytes; ++i) ASSERT_EQ(p.pixels[i], 0) << "pixel " << i;
  EXPECT_EQ(p.colours[0], base::channel_from_level(10));
  EXPECT_EQ(p.colours[1], base::channel_from_level(20));
  EXPECT_EQ(p.colours[2], base::channel_from_level(30));
}

}  // namespace
