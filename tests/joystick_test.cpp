// The joystick: script lines, the game port's buttons and one-shots, and the
// BIOS service that reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/game_port.h"
#include "pc/input_script.h"
#include "pc/machine.h"

namespace {

// Checks the emulated joystick from script text through to what a program reads. Script lines are
// parsed into timed events and handed straight to the machine, then the result is read through
// interrupt 15h or the game port and compared with fixed values. The fixture's machine keeps its
// stick and button state between feeds, so tests reset it where cases must not mix. The script
// tests at the end need no machine and check only parsing, formatting and error texts.
std::vector<pc::TimedEvent> parsed(const std::string& text) {
  std::vector<pc::TimedEvent> events;
  std::string error;
  EXPECT_TRUE(pc::parse_input_script(text, events, error)) << text << ": " << error;
  return events;
}

class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override { m.reset(); }
  void feed(const std::string& lines) {
    // Only the event is passed on, so the frame numbers in the lines do not delay it: the input
    // takes effect at once.
    for (const pc::TimedEvent& e : parsed(lines)) m.feed(e.event);
  }
  pc::Registers call15(std::uint16_t dx) {
    pc::Registers r;
    r.ax = 0x8400;
    r.dx = dx;
    // Carry goes in set, so finding it clear afterwards shows that the service cleared it.
    r.cf = true;
    m.int15(r);
    return r;
  }
  // Fires the one-shots and counts, for each, the reads until its bit falls.
  std::vector<int> timed() {
    m.out(pc::kPortGame, 0xff);
    // -1 means the bit has not fallen yet. It stays in the result if 1000 reads, well above the
    // longest expected count of 255, are not enough.
    std::vector<int> counts(4, -1);
    for (int n = 0; n < 1000; ++n) {
      const std::uint8_t v = m.in(pc::kPortGame);
      for (int i = 0; i < 4; ++i) {
        // The first low read is kept. An axis at 0 is low on the very first read and so counts 0.
        if (counts[i] < 0 && (v & (1 << i)) == 0) counts[i] = n;
      }
    }
    return counts;
  }
  pc::Machine m;
};

TEST_F(JoystickTest, BiosGivesTheScriptedPositionsAndButtons) {
  struct Case {
    const char* lines;
    std::uint16_t ax, bx;
    std::uint8_t buttons;  // AL with DX = 0: active low in bits 4-7
  };
  // Positions -100 to 100 become 0 to 255, rounded down: 50 gives 150 * 255 / 200 = 191. A held
  // button clears its bit, so buttons 2 and 4 clear 20h and 80h from F0h, leaving 50h.
  const Case cases[] = {
      {"", 127, 127, 0xf0},
      {"1 joy -100 100", 0, 255, 0xf0},
      {"1 joy 100 -100\n1 joy-button 1 down", 255, 0, 0xe0},
      {"1 joy 0 50\n1 joy-button 2 down\n1 joy-button 4 down", 127, 191, 0x50},
      {"1 joy-button 1 down\n2 joy-button 3 down\n3 joy-button 1 up", 127, 127, 0xb0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    // Without this, button 1 held in the third row would still be down in the fourth.
    m.reset();
    feed(c.lines);
    const pc::Registers axes = call15(1);
    EXPECT_FALSE(axes.cf);
    EXPECT_EQ(axes.ax, c.ax);
    EXPECT_EQ(axes.bx, c.bx);
    // Stick B is not moved by the input and rests centred.
    EXPECT_EQ(axes.cx, pc::kAxisCentre);
    EXPECT_EQ(axes.dx, pc::kAxisCentre);
    const pc::Registers buttons = call15(0);
    EXPECT_FALSE(buttons.cf);
    EXPECT_EQ(buttons.ax, c.buttons);
    // The low four bits are the one-shots, so they are masked off.
    EXPECT_EQ(m.in(pc::kPortGame)&0xf0, c.buttons);
  }
}

TEST_F(JoystickTest, BiosRefusesWhatItDoesNotOffer) {
  pc::Registers r = call15(2);
  EXPECT_TRUE(r.cf);
  // call15 already set carry, so AH changing from 84h to 86h is what shows the refusal.
  EXPECT_EQ(r.ah(), 0x86);
  r = pc::Registers{};
  r.ax = 0x8600;
  m.int15(r);
  EXPECT_TRUE(r.cf);
}

TEST_F(JoystickTest, OneShotsLastAsLongAsTheirAxisPosition) {
  // Before any write nothing is timing.
  EXPECT_EQ(m.in(pc::kPortGame)&0x0f, 0);
  EXPECT_EQ(timed(), (std::vector<int>{127, 127, 127, 127}));
  feed("1 joy -100 100");
  EXPECT_EQ(timed(), (std::vector<int>{0, 255, 127, 127}));
  feed("1 joy 100 -100");
  EXPECT_EQ(timed(), (std::vector<int>{255, 0, 127, 127}));
  // A write while timing starts the count again.
  feed("1 joy 0 0");
  m.out(pc::kPortGame, 0);
  // This uses up 100 of the 127 reads. Had the next write not restarted the count, 27 would be
  // left.
  for (int i = 0; i < 100; ++i) m.in(pc::kPortGame);
  EXPECT_EQ(timed(), (std::vector<int>{127, 127, 127, 127}));
}

TEST_F(JoystickTest, ReadingThePortLetsTheClockMove) {
  const std::uint64_t start = m.frame();
  // The limit makes a clock that stands still fail the test instead of hanging it.
  for (int i = 0; i < 200000 && m.frame() == start; ++i) m.in(pc::kPortGame);
  EXPECT_GT(m.frame(), start);
}

TEST(JoystickScript, LinesReadAndWriteBack) {
  // The +2 counts from the line before, so 5 + 2 puts that event on frame 7.
  const std::vector<pc::TimedEvent> events =
      parsed("5 joy -100 37 # a comment\n+2 joy-button 3 down\n8 joy-button 3 up\n9 joy +4 -0");
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].event.kind, pc::InputEvent::Kind::joystick_move);
  EXPECT_EQ(events[0].event.x, -100);
  EXPECT_EQ(events[0].event.y, 37);
  EXPECT_EQ(events[1].frame, 7u);
  EXPECT_EQ(events[1].event.kind, pc::InputEvent::Kind::joystick_button_down);
  EXPECT_EQ(events[1].event.button, 3);
  EXPECT_EQ(events[2].event.kind, pc::InputEvent::Kind::joystick_button_up);
  const char* written[] = {"5 joy -100 37", "7 joy-button 3 down", "8 joy-button 3 up",
                           "9 joy 4 0"};
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(pc::format_event(events[i]), written[i]);
    // The written form must parse again and format to the same text; signs as in +4 and -0 are
    // already gone from it.
    const std::vector<pc::TimedEvent> again = parsed(written[i]);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(pc::format_event(again[0]), written[i]);
  }
}

TEST(JoystickScript, ErrorsNameTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 joy 0", "line 1: joy wants X Y, each from -100 to 100"},
      {"1 key a\n2 joy 101 0", "line 2: joy wants X Y, each from -100 to 100"},
      {"1 joy 0 -101", "line 1: joy wants X Y, each from -100 to 100"},
      {"1 joy x 0", "line 1: joy wants X Y, each from -100 to 100"},
      {"1 joy 0 0 0", "line 1: unexpected \"0\" at the end"},
      {"\n\n1 joy-button 5 down", "line 3: joy-button wants a button 1 to 4 and down or up"},
      {"1 joy-button 0 up", "line 1: joy-button wants a button 1 to 4 and down or up"},
      {"1 joy-button 1", "line 1: joy-button wants a button 1 to 4 and down or up"},
      {"1 joy-button 1 held", "line 1: joy-button wants a button 1 to 4 and down or up"},
  };
  for (const auto& c : cases) {
    std::vector<pc::TimedEvent> events;
    std::string error;
    EXPECT_FALSE(pc::parse_input_script(c.text, events, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
