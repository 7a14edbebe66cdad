// The emulated PC's input side: the keyboard BIOS and controller, the mouse
// driver and the BIOS clock, checked against what a real BIOS and driver
// return, and the input scripts that feed them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/devices.h"
#include "pc/key_names.h"
#include "pc/machine.h"
#include "pc/run_ended.h"

namespace {

// The tests share one way of working: press feeds input at once, call16 and call33 make a BIOS or
// mouse driver call through a register set, and run_frames lets emulated time pass. GoogleTest
// builds a new fixture for each test, so no test sees another's machine; a test that runs a table
// of cases must call reset itself where the cases are to be independent.
class InputTest : public ::testing::Test {
 protected:
  // Feeds the events of script lines, all at once.
  void press(const std::string& lines) {
    std::vector<pc::TimedEvent> events;
    std::string error;
    // ASSERT_TRUE returns from press alone, so after a script that does not parse the calling test
    // still goes on, with nothing fed.
    ASSERT_TRUE(pc::parse_input_script(lines, events, error)) << error;
    // The frame of each event is dropped here. "0 click left\n+1 click left" therefore arrives in
    // one go, without a frame passing; play_script is the way to have the times kept.
    for (const pc::TimedEvent& e : events) m->feed(e.event);
  }

  pc::Registers call16(std::uint8_t ah, std::uint16_t cx = 0) {
    pc::Registers r;
    // The service number goes in AH and AL stays 0: service 10h is passed as AX = 1000h.
    r.ax = static_cast<std::uint16_t>(ah << 8);
    r.cx = cx;
    m->int16(r);
    return r;
  }

  pc::Registers call33(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                       std::uint16_t dx = 0) {
    // The braces fill the registers by position, so this relies on Registers declaring ax, bx, cx
    // and dx first and in that order.
    pc::Registers r{ax, bx, cx, dx};
    m->int33(r);
    return r;
  }

  void run_frames(std::uint64_t n) {
    // The end is fixed before the loop, relative to the present frame. Reading the status port is
    // what moves the emulated time on, so without the reads the loop would never end.
    const std::uint64_t until = m->frame() + n;
    while (m->frame() < until) m->in(pc::kPortInputStatus1);
  }

  std::unique_ptr<pc::Machine> m = std::make_unique<pc::Machine>();
};

// What a real BIOS's services give for each key (0 = no key: 01h/11h find
// nothing and the key is gone from the buffer). 00h/01h are the services of
// the 84-key keyboard, 10h/11h those of the enhanced one.
TEST_F(InputTest, KeysGiveTheScanAndAsciiCodesOfARealBios) {
  struct Case {
    const char* keys;
    // The high byte is the scan code and the low byte the character: 1E61h is scan code 1Eh with
    // 61h, "a". A key with no character has 00h or E0h in the low byte.
    std::uint16_t standard, enhanced;
  };
  // "key" presses and releases, while "down" leaves the key held, which is how a modifier acts on
  // the key after it. Modifiers are mostly not let go again, so a case relies on the reset before
  // it.
  const Case cases[] = {
      {"0 key a", 0x1E61, 0x1E61},
      {"0 down lshift\n0 key a", 0x1E41, 0x1E41},
      {"0 down rshift\n0 key 2", 0x0340, 0x0340},  // @
      {"0 key capslock\n0 key a", 0x1E41, 0x1E41},
      {"0 key capslock\n0 down lshift\n0 key a", 0x1E61, 0x1E61},
      {"0 key capslock\n0 key 1", 0x0231, 0x0231},  // Caps Lock moves letters only
      {"0 down lctrl\n0 key a", 0x1E01, 0x1E01},
      {"0 down rctrl\n0 key c", 0x2E03, 0x2E03},
      {"0 down lctrl\n0 key 2", 0x0300, 0x0300},
      {"0 down lalt\n0 key a", 0x1E00, 0x1E00},
      {"0 down ralt\n0 key 1", 0x7800, 0x7800},
      {"0 key esc", 0x011B, 0x011B},
      {"0 key enter", 0x1C0D, 0x1C0D},
      {"0 down lctrl\n0 key enter", 0x1C0A, 0x1C0A},
      {"0 key backspace", 0x0E08, 0x0E08},
      {"0 key space", 0x3920, 0x3920},
      {"0 key f1", 0x3B00, 0x3B00},
      {"0 down lshift\n0 key f1", 0x5400, 0x5400},
      {"0 down lalt\n0 key f10", 0x7100, 0x7100},
      {"0 down lshift\n0 key tab", 0x0F00, 0x0F00},
      // The grey keys: E0h in AL for 10h, 00h for the old service.
      {"0 key up", 0x4800, 0x48E0},
      {"0 key down", 0x5000, 0x50E0},
      {"0 key left", 0x4B00, 0x4BE0},
      {"0 key right", 0x4D00, 0x4DE0},
      {"0 key pgup", 0x4900, 0x49E0},
      {"0 key pgdn", 0x5100, 0x51E0},
      {"0 key delete", 0x5300, 0x53E0},
      {"0 down lalt\n0 key up", 0, 0x9800},
      {"0 down lctrl\n0 key up", 0, 0x8DE0},
      {"0 down lctrl\n0 key left", 0x7300, 0x73E0},
      // The keypad: cursor keys, or digits with Num Lock (or Shift).
      {"0 key kp8", 0x4800, 0x4800},
      {"0 key numlock\n0 key kp8", 0x4838, 0x4838},
      {"0 key numlock\n0 down lshift\n0 key kp8", 0x4800, 0x4800},
      {"0 down lshift\n0 key kp8", 0x4838, 0x4838},
      {"0 key kp5", 0, 0x4C00},
      {"0 key kp-", 0x4A2D, 0x4A2D},
      {"0 key kpenter", 0x1C0D, 0xE00D},
      {"0 key kp/", 0x352F, 0xE02F},
      // Keys the 84-key keyboard lacked are skipped by its services.
      {"0 key f11", 0, 0x8500},
      {"0 down lshift\n0 key f12", 0, 0x8800},
      {"0 down lalt\n0 key backspace", 0, 0x0E00},
      {"0 down lalt\n0 key esc", 0, 0x0100},
      {"0 key f11\n0 key b", 0x3062, 0x8500},
      // A character by its number: Alt held, keypad digits, Alt let go.
      {"0 down lalt\n0 key kp6\n0 key kp5\n0 up lalt", 0x0041, 0x0041},
      {"0 down lalt\n0 key kp2\n0 key kp5\n0 key kp9\n0 up lalt", 0x0003, 0x0003},
      {"0 down lalt\n0 up lalt", 0, 0},
      // Releasing keys stores nothing.
      {"0 down lshift\n0 up lshift\n0 key a", 0x1E61, 0x1E61},
      {"0 down lctrl\n0 up lctrl", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The two sets of services need a run each, because looking with 01h throws away the keys it
    // does not know and so would spoil the buffer for 11h.
    for (bool enhanced : {false, true}) {
      m->reset();
      press(c.keys);
      const std::uint16_t want = enhanced ? c.enhanced : c.standard;
      pc::Registers peek = call16(enhanced ? 0x11 : 0x01);
      // The zero flag is the answer to "is a key waiting": set means none, and AX then holds no
      // key to compare.
      EXPECT_EQ(peek.zf, want == 0) << (enhanced ? "11h" : "01h");
      // With no key in the buffer the reading services would wait, and on a machine without any
      // input left that ends the whole process, so the read below must not be reached.
      if (want == 0) continue;
      EXPECT_EQ(peek.ax, want) << std::hex << (enhanced ? "11h " : "01h ") << peek.ax;
      // The look before this must have left the key in place, so the read has to give the same
      // code again.
      pc::Registers read = call16(enhanced ? 0x10 : 0x00);
      EXPECT_EQ(read.ax, want) << std::hex << (enhanced ? "10h " : "00h ") << read.ax;
    }
  }
}

TEST_F(InputTest, ShiftFlagsFollowTheKeysAsTheBiosKeepsThem) {
  struct Case {
    const char* keys;
    std::uint8_t flags;  // 02h AL
    // This byte tells left from right, which the flags do not: either Ctrl gives 04h in the flags,
    // but here the left one is 01h and the right one 04h. For Caps Lock and Scroll Lock it shows
    // the key being down, not the lock being on.
    std::uint8_t held;   // 12h AH
  };
  // The flags add up bit by bit: Num Lock 20h and Insert 80h together give A0h. With both Ctrl
  // keys down and the right one released, 04h stays because the left one still holds it.
  const Case cases[] = {
      {"0 down lshift", 0x02, 0x00},
      {"0 down rshift", 0x01, 0x00},
      {"0 down lshift\n0 down rshift\n0 up lshift", 0x01, 0x00},
      {"0 down lctrl", 0x04, 0x01},
      {"0 down rctrl", 0x04, 0x04},
      {"0 down lctrl\n0 down rctrl\n0 up rctrl", 0x04, 0x01},
      {"0 down lalt", 0x08, 0x02},
      {"0 down ralt", 0x08, 0x08},
      {"0 key capslock", 0x40, 0x00},
      {"0 down capslock", 0x40, 0x40},
      {"0 key capslock\n0 key capslock", 0x00, 0x00},
      {"0 key numlock", 0x20, 0x00},
      {"0 key scrolllock", 0x10, 0x00},
      {"0 down scrolllock", 0x10, 0x10},
      {"0 key insert", 0x80, 0x00},
      {"0 key numlock\n0 key kp0", 0x20, 0x00},     // a digit, not Insert
      {"0 key numlock\n0 key insert", 0xA0, 0x00},  // the grey Insert still toggles
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    m->reset();
    press(c.keys);
    EXPECT_EQ(call16(0x02).al(), c.flags);
    pc::Registers r = call16(0x12);
    EXPECT_EQ(r.al(), c.flags);
    EXPECT_EQ(r.ah(), c.held);
  }
}

TEST_F(InputTest, TheTypeAheadBufferHoldsFifteenKeysAndLosesTheRest) {
  press("0 type abcdefghijklmnopq");  // 17 keys
  EXPECT_EQ(m->keyboard_bios().keys_waiting(), 15);
  // Service 05h puts the key in CX into the buffer as if typed, and AL = 1 says that it was
  // refused. Had it been stored, its character 34h would show up as a "4" at the end of the string
  // below.
  EXPECT_EQ(call16(0x05, 0x1234).al(), 1);  // full
  std::string got;
  while (!call16(0x01).zf) got += static_cast<char>(call16(0x00).al());
  // The oldest keys survive and the late ones, "p" and "q", are lost; nothing already in the
  // buffer is overwritten.
  EXPECT_EQ(got, "abcdefghijklmno");
  EXPECT_EQ(call16(0x05, 0x1E61).al(), 0);
  EXPECT_EQ(call16(0x10).ax, 0x1E61);
}

TEST_F(InputTest, ThePortsShowTheScanCodesAsTheKeyboardSendsThem) {
  press("0 down up");
  EXPECT_EQ(m->in(pc::kPortKeyboardData), 0x48);                         // the last byte, E0h 48h
  EXPECT_EQ(m->in(pc::kPortKeyboardStatus)&pc::kKeyboardOutputFull, 0);  // the BIOS took it
  press("0 up up");
  // A release is the press code with bit 7 set: 48h + 80h = C8h.
  EXPECT_EQ(m->in(pc::kPortKeyboardData), 0xC8);

  // A program's own IRQ 1 handler sees every byte.
  std::vector<std::uint8_t> bytes;
  // The handler takes the place of the BIOS's own, so these keys no longer reach the type-ahead
  // buffer. It holds a reference to bytes, which must outlive any key fed while the handler is
  // installed.
  m->set_keyboard_handler([&] { bytes.push_back(m->in(pc::kPortKeyboardData)); });
  press("0 key right\n0 key x");
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xE0, 0x4D, 0xE0, 0xCD, 0x2D, 0xAD}));
  EXPECT_EQ(m->keyboard_bios().keys_waiting(), 1);  // Up, from before the handler
}

TEST_F(InputTest, WithInterruptsOffTheScanCodesWaitForTheProgramToReadThem) {
  m->cpu().cli();
  press("0 key a\n0 key b");
  std::vector<std::uint8_t> read;
  // Each read of the data port makes room for the next waiting byte, and the status bit drops once
  // none is left. The status must be read first, since the data port goes on showing the last
  // byte.
  while (m->in(pc::kPortKeyboardStatus)&pc::kKeyboardOutputFull) {
    read.push_back(m->in(pc::kPortKeyboardData));
  }
  EXPECT_EQ(read, (std::vector<std::uint8_t>{0x1E, 0x9E, 0x30, 0xB0}));
  EXPECT_EQ(m->keyboard_bios().keys_waiting(), 0);

  // A key left unread with interrupts off reaches the BIOS once they are on.
  press("0 key c");
  run_frames(3);
  // Frames passing are not enough to deliver the byte; it has to wait for the interrupt flag.
  EXPECT_EQ(m->keyboard_bios().keys_waiting(), 0);
  m->cpu().sti();
  EXPECT_EQ(call16(0x10).ax, 0x2E63);
  // The key must have arrived once only, so the buffer is empty after the one read.
  EXPECT_TRUE(call16(0x11).zf);
}

TEST_F(InputTest, AHeldKeyRepeatsAfterTheTypematicDelay) {
  press("0 down a");
  // The press itself stores the first key. One frame short of the delay there is still one, the
  // next frame brings the second, and three rate periods later there are 2 + 3 = 5.
  run_frames(pc::KeyboardController::kTypematicDelayFrames - 1);
  EXPECT_EQ(m->keyboard_bios().keys_waiting(), 1);
  run_frames(1);
  EXPECT_EQ(m->keyboard_bios().keys_waiting(), 2);
  run_frames(pc::KeyboardController::kTypematicRateFrames * 3);
  EXPECT_EQ(m->keyboard_bios().keys_waiting(), 5);
  press("0 up a");
  run_frames(100);
  // Five is well below the buffer's fifteen, so a repeat after the release would be seen here and
  // not be hidden by a full buffer.
  EXPECT_EQ(m->keyboard_bios().keys_waiting(), 5);
}

TEST_F(InputTest, TheMouseDriverReportsMode13hWithXDoubled) {
  EXPECT_FALSE(m->mouse().cursor_shown());
  pc::Registers r = call33(0x00);
  // FFFFh in AX says that a driver is installed, and BX gives the number of buttons.
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 3);
  r = call33(0x03);
  EXPECT_EQ(r.cx, 320);  // the centre of 640 x 200
  EXPECT_EQ(r.dx, 100);

  struct Case {
    const char* events;
    std::uint16_t bx, cx, dx;
  };
  // There is no reset between these rows, so position and buttons carry over. Left is 1, right 2
  // and middle 4: with the right button still held, releasing left and pressing middle gives 2 + 4
  // = 6.
  const Case moves[] = {
      {"0 mouse 0 0", 0, 0, 0},
      {"0 mouse 319 199", 0, 638, 199},
      {"0 mouse 100 50", 0, 200, 50},
      {"0 press left", 1, 200, 50},
      {"0 press right", 3, 200, 50},
      {"0 release left\n0 press middle", 6, 200, 50},
      {"0 release right\n0 release middle", 0, 200, 50},
  };
  for (const Case& c : moves) {
    SCOPED_TRACE(c.events);
    press(c.events);
    r = call33(0x03);
    EXPECT_EQ(r.bx, c.bx);
    EXPECT_EQ(r.cx, c.cx);
    EXPECT_EQ(r.dx, c.dx);
  }
}

TEST_F(InputTest, MouseRangesCountersAndButtonLogs) {
  call33(0x00);
  call33(0x0B);  // clear what the reset left
  press("0 mouse 100 50");
  pc::Registers r = call33(0x0B);
  // From the device's start (160, 100): 8 mickeys per 8 virtual pixels
  // across (two a pixel), 16 per 8 rows down.
  EXPECT_EQ(static_cast<std::int16_t>(r.cx), -120);
  // The mouse went up from row 100 to row 50, which is -50 * 16 / 8 = -100. The registers are
  // unsigned, so the cast is needed to see the sign.
  EXPECT_EQ(static_cast<std::int16_t>(r.dx), -100);
  // Reading the counters sets them back to 0, so a second read without movement finds nothing.
  r = call33(0x0B);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);

  call33(0x07, 0, 300, 100);  // ends in either order
  call33(0x08, 0, 20, 80);
  // The position (200, 50) already lies within the new ranges, 100 to 300 and 20 to 80, so setting
  // them must not move it.
  r = call33(0x03);
  EXPECT_EQ(r.cx, 200);
  EXPECT_EQ(r.dx, 50);
  // Pixel 10 is virtual column 20, below the range's 100, and row 190 is above its 80, so each is
  // held at the nearer end.
  press("0 mouse 10 190");
  r = call33(0x03);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 80);
  // A position set by the program is held to the ranges just as the device's movements are: 1000
  // becomes 300 and 0 becomes 20.
  call33(0x04, 0, 1000, 0);
  r = call33(0x03);
  EXPECT_EQ(r.cx, 300);
  EXPECT_EQ(r.dx, 20);

  press("0 click left\n+1 click left");
  r = call33(0x05, 0);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.cx, 300);
  EXPECT_EQ(r.dx, 20);
  // Asking for the presses clears their count but not that of the releases, which has its own log
  // and still gives 2 below.
  EXPECT_EQ(call33(0x05, 0).bx, 0);
  EXPECT_EQ(call33(0x06, 0).bx, 2);
}

TEST_F(InputTest, TheCursorShowsWhileTheHideCountIsZero) {
  call33(0x00);
  // Counting hides from the reset's 1, the steps give 0, 0, 1, 2, 1, 0 and then 1 again. A second
  // show at zero is not saved up, so one hide is enough to hide the cursor, while two hides need
  // two shows.
  const struct {
    std::uint16_t call;
    bool shown;
  } steps[] = {{0x01, true},  {0x01, true}, {0x02, false}, {0x02, false},
               {0x01, false}, {0x01, true}, {0x00, false}};
  for (auto s : steps) {
    call33(s.call);
    EXPECT_EQ(m->mouse().cursor_shown(), s.shown) << "after " << s.call;
  }
}

TEST_F(InputTest, TheTickCountFollowsTheRetracesAtTheTimersRate) {
  auto ticks = [&] {
    pc::Registers r;
    m->int1a(r);
    return std::uint32_t{r.cx} << 16 | r.dx;
  };
  EXPECT_EQ(ticks(), 0u);
  run_frames(70);
  // The count is rounded down to whole ticks.
  EXPECT_EQ(ticks(), 18u);  // 18.2 a second
  run_frames(630);
  // The fraction must be carried along: ten seconds give 182 ticks, where adding up 18 a second
  // would give only 180.
  EXPECT_EQ(ticks(), 182u);

  pc::Registers set;
  set.ax = 0x0100;
  set.cx = 0x0018;
  // CX:DX is 001800AFh, or 1573039, the last of the day's 1573040 ticks. The four frames below are
  // about 4 * 18.2 / 70 = 1.04 ticks, just enough to step over to 0.
  set.dx = 0x00AF;  // the last tick before midnight
  m->int1a(set);
  run_frames(4);
  pc::Registers r;
  m->int1a(r);
  EXPECT_EQ(r.al(), 1);  // midnight passed
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);
  m->int1a(r);
  // Reading the clock clears the midnight mark, so a program learns of each passing once.
  EXPECT_EQ(r.al(), 0);
}

TEST_F(InputTest, TheTickCountCarriesOnWhenTheClockIsExchanged) {
  // A clock that counts what it is told, as a window's real-time beam would.
  struct Counted final : pc::RetraceClock {
    bool sample_retrace() override { return false; }
    std::uint64_t retrace_count() override { return count; }
    // The count starts far from 0, so that a tick count which took the clock's total for time
    // passed would jump by well over a thousand ticks.
    std::uint64_t count = 5000;
  } clock;
  auto ticks = [&] {
    pc::Registers r;
    m->int1a(r);
    return std::uint32_t{r.cx} << 16 | r.dx;
  };
  run_frames(700);
  EXPECT_EQ(ticks(), 182u);
  m->vga().set_retrace_clock(&clock);
  EXPECT_EQ(ticks(), 182u);  // not 5000 retraces' worth
  clock.count += 70;
  // In all 700 + 70 = 770 retraces have been counted, which at 18.2 ticks to 70 retraces is 200
  // whole ticks.
  EXPECT_EQ(ticks(), 200u);
  // The machine keeps a pointer to the clock and outlives this test's body, so the clock must be
  // taken out before it goes out of scope.
  m->vga().set_retrace_clock(nullptr);
  EXPECT_EQ(ticks(), 200u);
}

TEST_F(InputTest, ALoopWaitingForTheTicksToChangeEnds) {
  pc::Registers r;
  m->int1a(r);
  const std::uint16_t first = r.dx;
  int calls = 0;
  do {
    // Nothing here runs frames: the clock call itself has to let time pass, or a program that does
    // nothing but ask for the time would hang. The limit on calls turns such a hang into a failed
    // check.
    m->int1a(r);
  } while (r.dx == first && ++calls < 100000);
  EXPECT_EQ(r.dx, first + 1);
}

TEST(InputScriptTest, LinesBecomeTimedEvents) {
  std::vector<pc::TimedEvent> events;
  std::string error;
  ASSERT_TRUE(pc::parse_input_script(
      "# a comment\n\n10 key a\n+5 type Hi\n 3 mouse 12 34\r\n+0 click right\n"
      "+2 screenshot shot one.png\n20 down 0xE048\n",
      events, error))
      << error;
  std::vector<std::string> lines;
  for (const auto& e : events) lines.push_back(pc::format_event(e));
  // Events come out in order of frame, not of line. A "+N" counts from the last event of the line
  // before: the click at 3 ends with its release at 4, so "+2" is frame 6. Typing takes one frame
  // a character, with Shift pressed around the capital, and the key given as 0xE048 is written
  // back by its name.
  const std::vector<std::string> want = {
      "3 mouse 12 34", "3 press right", "4 release right", "6 screenshot shot one.png",
      "10 down a",     "10 up a",       "15 down lshift",  "15 down h",
      "15 up h",       "15 up lshift",  "16 down i",       "16 up i",
      "20 down up"};
  EXPECT_EQ(lines, want);

  // What format_event writes reads back the same.
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  std::vector<pc::TimedEvent> again;
  ASSERT_TRUE(pc::parse_input_script(text, again, error)) << error;
  // The loop below uses one index for both lists, so unequal lengths must stop the test here.
  ASSERT_EQ(again.size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(pc::format_event(again[i]), lines[i]);
  }
}

TEST(InputScriptTest, ALineNotUnderstoodIsNamed) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"x key a", "line 1: a frame number or +N was expected, not \"x\""},
      {"1 key a\n2 key nosuch", "line 2: no key is named \"nosuch\""},
      {"1 mouse 320 10", "line 1: mouse wants a pixel X Y within 320 x 200"},
      {"1 mouse 3", "line 1: mouse wants a pixel X Y within 320 x 200"},
      {"1 press thumb", "line 1: a button is left, right or middle, not \"thumb\""},
      {"1 jump",
       "line 1: \"jump\" is none of key, down, up, type, mouse, press, release, click, "
       "screenshot"},
      {"1 key a b", "line 1: unexpected \"b\" at the end"},
      {"1 type \x80", "line 1: no key types '\x80'"},
      {"1 screenshot", "line 1: screenshot wants a file name"},
      {"1 screenshot a\rb.png\r\r\n", "line 1: a screenshot's file name holds a control character"},
      {"1 key 0x80", "line 1: no key is named \"0x80\""},
  };
  for (const auto& c : cases) {
    std::vector<pc::TimedEvent> events;
    std::string error;
    EXPECT_FALSE(pc::parse_input_script(c.text, events, error)) << c.text;
    EXPECT_EQ(error, c.error);
    // A bad line rejects the whole script: in the second case the good first line must not leave
    // its event behind.
    EXPECT_TRUE(events.empty());
  }
}

// The limits that keep a script from holding a run for ever: each refusal
// names the line, and a script at a limit is still taken.
TEST(InputScriptTest, FramesBeyondTheLastAndOverlongLinesAreRefused) {
  const std::string last = std::to_string(pc::kScriptLastFrame);
  const std::string beyond = " is beyond frame " + last + ", the last a script may name";
  const struct {
    std::string text, error;
  } cases[] = {
      {"18446744073709551615 key esc", "line 1: frame 18446744073709551615" + beyond},
      {"99999999999999999999999 key esc", "line 1: frame 99999999999999999999999" + beyond},
      {"1 key a\n" + std::to_string(pc::kScriptLastFrame + 1) + " key b",
       "line 2: frame " + std::to_string(pc::kScriptLastFrame + 1) + beyond},
      {"5 key a\n+18446744073709551614 key esc", "line 2: frame +18446744073709551614" + beyond},
      {last + " key a\n+1 key b",
       "line 2: frame " + std::to_string(pc::kScriptLastFrame + 1) + beyond},
      {std::to_string(pc::kScriptLastFrame - 1) + " type abc",
       "line 1: its last character's frame, " + std::to_string(pc::kScriptLastFrame + 1) + "," +
           beyond},
      {last + " click left", "line 1: the click's release, at frame " +
                                 std::to_string(pc::kScriptLastFrame + 1) + "," + beyond},
      {"# fine\n1 type " + std::string(pc::kScriptLongestLine, 'a'),
       "line 2: longer than " + std::to_string(pc::kScriptLongestLine) +
           " bytes, the longest a script's line may be"},
  };
  for (const auto& c : cases) {
    std::vector<pc::TimedEvent> events;
    std::string error;
    EXPECT_FALSE(pc::parse_input_script(c.text, events, error)) << c.text.substr(0, 60);
    EXPECT_EQ(error, c.error);
    pc::InputScript script;
    error.clear();
    EXPECT_FALSE(pc::InputScript::parse(c.text, script, error));
    EXPECT_EQ(error, c.error);
  }
  // At the limits themselves.
  const std::string longest = "0 type " + std::string(pc::kScriptLongestLine - 7, 'a');
  for (const std::string& fine :
       {last + " key a", std::to_string(pc::kScriptLastFrame - 2) + " type abc",
        std::to_string(pc::kScriptLastFrame - 1) + " click left", longest + "\r"}) {
    std::vector<pc::TimedEvent> events;
    std::string error;
    EXPECT_TRUE(pc::parse_input_script(fine, events, error)) << error;
  }
}

// The events a script hands out, frame by frame up to `until`, as lines.
std::vector<std::string> played(pc::InputScript& script, std::uint64_t until) {
  std::vector<std::string> lines;
  for (std::uint64_t frame = 0; frame <= until; ++frame) {
    script.play_until(frame, [&](const pc::InputEvent& e) {
      lines.push_back(pc::format_event({frame, e}));
    });
  }
  return lines;
}

// Typed text is kept as text and typed as its frames come, in the very
// order the expanded events have: overlapping texts and other lines of the
// same frames interleave by line.
TEST(InputScriptTest, TypedTextPlaysAsItsExpandedEvents) {
  const std::string text =
      "4 type aBc\n2 type XyZw\n5 key esc\n3 type Q\n 3 mouse 1 2\n+0 click left\n6 type \n"
      "5 screenshot s.png\n";
  std::vector<pc::TimedEvent> events;
  std::string error;
  ASSERT_TRUE(pc::parse_input_script(text, events, error)) << error;
  std::vector<std::string> expanded;
  for (const pc::TimedEvent& e : events) expanded.push_back(pc::format_event(e));

  pc::InputScript script;
  ASSERT_TRUE(pc::InputScript::parse(text, script, error)) << error;
  EXPECT_EQ(script.last_frame(), 6u);
  EXPECT_FALSE(script.finished());
  EXPECT_EQ(played(script, 10), expanded);
  EXPECT_TRUE(script.finished());

  // Played in one call from a later frame, the same order.
  pc::InputScript at_once;
  ASSERT_TRUE(pc::InputScript::parse(text, at_once, error)) << error;
  std::vector<std::string> lines;
  at_once.play_until(10, [&](const pc::InputEvent& e) {
    lines.push_back(pc::format_event({0, e}));
  });
  ASSERT_EQ(lines.size(), expanded.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(lines[i].find(' ')), expanded[i].substr(expanded[i].find(' ')));
  }
}

// A run ended by one of a typed character's keys loses none of the rest.
TEST(InputScriptTest, ACharactersKeysSurviveARunEndedBetweenThem) {
  pc::InputScript script;
  std::string error;
  ASSERT_TRUE(pc::InputScript::parse("0 type A", script, error)) << error;
  std::vector<std::string> lines;
  int calls = 0;
  auto deliver = [&](const pc::InputEvent& e) {
    if (++calls == 2) throw pc::RunEnded(pc::RunEndReason::input_ended, "ended");
    lines.push_back(pc::format_event({0, e}));
  };
  EXPECT_THROW(script.play_until(0, deliver), pc::RunEnded);
  EXPECT_FALSE(script.finished());
  script.play_until(0, deliver);
  EXPECT_EQ(lines, (std::vector<std::string>{"0 down lshift", "0 up a", "0 up lshift"}));
  EXPECT_TRUE(script.finished());
}

TEST(InputScriptTest, EveryKeyNameReadsBack) {
  for (pc::Key key = 1; key < 0x200; ++key) {
    // Codes with bit 7 set or with the low seven bits all 0 are left out, so the test covers 01h
    // to 7Fh and 101h to 17Fh.
    if ((key & 0x7F) == 0 || (key & 0x80)) continue;
    pc::Key back = 0;
    ASSERT_TRUE(pc::key_by_name(pc::key_name(key), back)) << pc::key_name(key);
    EXPECT_EQ(back, key) << pc::key_name(key);
  }
}

TEST_F(InputTest, ScriptedKeysArriveAtTheirFrames) {
  std::vector<pc::TimedEvent> events;
  std::string error;
  ASSERT_TRUE(pc::parse_input_script("5 key a\n9 key b", events, error));
  m->play_script(std::move(events), "test");
  // Service 00h waits for a key by letting frames pass, so it returns at frame 5, when the script
  // delivers the "a", and not before.
  EXPECT_EQ(call16(0x00).ax, 0x1E61);
  EXPECT_EQ(m->frame(), 5u);
  run_frames(2);
  // This is frame 7, between the two keys, so "b" must not be visible yet.
  EXPECT_TRUE(call16(0x01).zf);
  EXPECT_EQ(call16(0x10).ax, 0x3062);
  EXPECT_EQ(m->frame(), 9u);
  // With its last event delivered the script counts as ended, and there is no other source of
  // input.
  EXPECT_FALSE(m->input_can_arrive());
}

// A program's main: the body run as run_program runs it, and its status
// handed to the normal exit.
[[noreturn]] void as_a_program(const std::function<void()>& body) {
  std::exit(pc::run_program([&] {
    body();
    return 0;
  }));
}

// What the run ended with; fails when it did not end.
pc::RunEnded run_until_ended(const std::function<void()>& body) {
  try {
    body();
  } catch (const pc::RunEnded& ended) {
    return ended;
  }
  ADD_FAILURE() << "the run did not end";
  return pc::RunEnded(pc::RunEndReason::window_closed, "never");
}

using InputEndsTest = InputTest;

TEST_F(InputEndsTest, WaitingForAKeyAfterTheInputEndedEndsTheRun) {
  EXPECT_EXIT(as_a_program([&] {
                std::vector<pc::TimedEvent> events;
                std::string error;
                pc::parse_input_script("3 key a", events, error);
                m->play_script(std::move(events), "keys.txt");
                call16(0x00);
                call16(0x00);
              }),
              testing::ExitedWithCode(pc::kInputEndedStatus),
              "pcemu: the program waits for a key at frame 3, but its input has ended \\(the input "
              "script keys.txt was played through at frame 3\\); ending the run");
  EXPECT_EXIT(as_a_program([&] { call16(0x10); }), testing::ExitedWithCode(pc::kInputEndedStatus),
              "no window and no PCEMU_INPUT script");
}

TEST_F(InputEndsTest, PollingIsGivenTenSecondsAfterTheInputEnded) {
  EXPECT_EXIT(as_a_program([&] {
                for (;;) {
                  call33(0x03);
                  run_frames(1);
                }
              }),
              testing::ExitedWithCode(pc::kInputEndedStatus),
              "pcemu: the program still runs at frame 701,");
  // A program that never looks for input is left alone.
  run_frames(2000);
  EXPECT_EQ(m->frame(), 2000u);
}

// The same ends reach the caller as RunEnded, in the caller's own process,
// which says nothing on its own: the line is the program's to print.
TEST_F(InputEndsTest, TheEndReachesTheCallerWhichCanGoOn) {
  testing::internal::CaptureStderr();
  const pc::RunEnded waited = run_until_ended([&] { call16(0x00); });
  run_frames(1);
  const pc::RunEnded polled = run_until_ended([&] {
    for (;;) {
      call16(0x01);
      run_frames(1);
    }
  });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (const pc::RunEnded& ended : {waited, polled}) {
    EXPECT_EQ(ended.reason(), pc::RunEndReason::input_ended);
    EXPECT_EQ(ended.status(), pc::kInputEndedStatus);
    EXPECT_TRUE(ended.reported());
  }
  EXPECT_STREQ(waited.what(),
               "the program waits for a key at frame 0, but its input has ended (no window and "
               "no PCEMU_INPUT script); ending the run");
  EXPECT_STREQ(polled.what(),
               "the program still runs at frame 701, but its input has ended (no window and no "
               "PCEMU_INPUT script); ending the run");

  // The machine stays usable: reset, it takes a new script and plays it.
  m->reset();
  std::vector<pc::TimedEvent> events;
  std::string error;
  ASSERT_TRUE(pc::parse_input_script("2 key a", events, error)) << error;
  m->play_script(std::move(events), "again.txt");
  EXPECT_EQ(call16(0x00).ax, 0x1E61);
}

// A run that ends inside a keyboard handler (one that waits for a key, with
// none to come) leaves the keyboard able to raise IRQ 1 again.
TEST_F(InputEndsTest, ARunEndedInsideTheKeyboardHandlerLeavesTheKeyboardWorking) {
  int handled = 0;
  m->set_keyboard_handler([&] {
    ++handled;
    m->keyboard_bios().irq1();
    call16(0x00);  // takes the key just stored
    call16(0x00);  // and waits for another, which never comes
  });
  const pc::RunEnded ended = run_until_ended([&] { press("0 down a"); });
  EXPECT_EQ(ended.reason(), pc::RunEndReason::input_ended);
  EXPECT_EQ(handled, 1);
  m->set_keyboard_handler([&] {
    ++handled;
    m->keyboard_bios().irq1();
  });
  press("0 up a\n0 key b");
  EXPECT_EQ(handled, 4);  // a's break, b's make and break
  EXPECT_EQ(call16(0x00).ax, 0x3062);
}

// A script that cannot be used ends the run where the environment is
// applied, before the program has drawn anything.
TEST(InputScriptEndsTest, ABadScriptEndsTheRunWhenTheEnvironmentIsApplied) {
  const std::string bad = testing::TempDir() + "bad_script.txt";
  std::FILE* f = std::fopen(bad.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("5 key a\n7 jump\n", f);
  std::fclose(f);
  struct Case {
    std::string path, message;
  };
  const Case cases[] = {
      {bad, "input script " + bad + ": line 2: "},
      {testing::TempDir() + "no_such_script.txt",
       "input script " + testing::TempDir() + "no_such_script.txt: cannot be read"},
  };
  for (const Case& c : cases) {
    ::setenv("PCEMU_INPUT", c.path.c_str(), 1);
    pc::Machine m;
    testing::internal::CaptureStderr();
    const pc::RunEnded ended = run_until_ended([&] { pc::apply_environment(m); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ended.reason(), pc::RunEndReason::bad_input_script);
    EXPECT_EQ(ended.status(), pc::kBadInputScriptStatus);
    EXPECT_EQ(std::string(ended.what()).rfind(c.message, 0), 0u) << ended.what();
    EXPECT_FALSE(m.input_can_arrive());
  }
  ::unsetenv("PCEMU_INPUT");
}

// What a program's main ends with: the body's own result, or the status of
// the run the machine ended, with its line on standard error (none for a
// closed window); other exceptions are not its business.
TEST(RunProgramTest, EachEndBecomesItsStatusAndLine) {
  struct Case {
    pc::RunEndReason reason;
    int status;
    const char* line;
  };
  const Case cases[] = {
      {pc::RunEndReason::input_ended, pc::kInputEndedStatus, "pcemu: why\n"},
      {pc::RunEndReason::bad_input_script, pc::kBadInputScriptStatus, "pcemu: why\n"},
      {pc::RunEndReason::window_closed, pc::kWindowClosedStatus, ""},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(pc::run_program([&]() -> int { throw pc::RunEnded(c.reason, "why"); }), c.status);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
  EXPECT_EQ(pc::run_program([] { return 7; }), 7);

  // An output of the default machine's run that could not be written fails
  // a run that would end with 0, and leaves another status as it was.
  pc::machine().reset();
  pc::machine().output_failed();
  EXPECT_EQ(pc::run_program([] { return 0; }), pc::kOutputFailedStatus);
  EXPECT_EQ(pc::run_program([] { return 7; }), 7);
  pc::machine().reset();
  EXPECT_EQ(pc::run_program([] { return 0; }), 0);
  EXPECT_THROW(pc::run_program([]() -> int { throw std::runtime_error("other"); }),
               std::runtime_error);
}

}  // namespace
