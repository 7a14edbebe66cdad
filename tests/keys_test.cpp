// Keys by name and by state, the console calls over interrupt 16h, the
// script's key names and comments, and the request to quit.
#include "pc/keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/input_script.h"
#include "pc/key_names.h"
#include "pc/machine.h"
#include "pc/run_ended.h"

namespace {

struct TableKey {
  pc::KeyCode code;
  const char* name;
};

constexpr TableKey kTable[] = {
#define PC_KEY_ROW(id, name, code) {pc::KeyCode::id, name},
    PC_KEY_TABLE(PC_KEY_ROW)
#undef PC_KEY_ROW
};

std::vector<pc::TimedEvent> parsed(const std::string& text) {
  std::vector<pc::TimedEvent> events;
  std::string error;
  EXPECT_TRUE(pc::parse_input_script(text, events, error)) << text << ": " << error;
  return events;
}

class KeysTest : public ::testing::Test {
 protected:
  void feed(const std::string& lines) {
    for (const pc::TimedEvent& e : parsed(lines)) m->feed(e.event);
  }
  pc::Registers call16(std::uint8_t ah) {
    pc::Registers r;
    r.ax = static_cast<std::uint16_t>(ah << 8);
    m->int16(r);
    return r;
  }
  void run_frames(std::uint64_t n) {
    const std::uint64_t until = m->frame() + n;
    while (m->frame() < until) m->in(pc::kPortInputStatus1);
  }
  std::vector<pc::KeyCode> held() const {
    std::vector<pc::KeyCode> down;
    for (const TableKey& k : kTable) {
      if (m->key_held(k.code)) down.push_back(k.code);
    }
    return down;
  }

  std::unique_ptr<pc::Machine> m = std::make_unique<pc::Machine>();
};

// The enumerators hold the make codes a keyboard sends, and read back as
// the names scripts use.
TEST(KeyCodeTest, EnumeratorsAreTheMakeCodesScriptsName) {
  EXPECT_EQ(static_cast<pc::Key>(pc::KeyCode::Esc), 0x01);
  EXPECT_EQ(static_cast<pc::Key>(pc::KeyCode::A), 0x1E);
  EXPECT_EQ(static_cast<pc::Key>(pc::KeyCode::Space), 0x39);
  EXPECT_EQ(static_cast<pc::Key>(pc::KeyCode::F12), 0x58);
  EXPECT_EQ(static_cast<pc::Key>(pc::KeyCode::Kp8), 0x48);
  EXPECT_EQ(static_cast<pc::Key>(pc::KeyCode::Up), 0x148);
  EXPECT_EQ(static_cast<pc::Key>(pc::KeyCode::KpEnter), 0x11C);
  EXPECT_EQ(static_cast<pc::Key>(pc::KeyCode::RAlt), 0x138);
  for (const TableKey& k : kTable) {
    pc::Key key = 0;
    ASSERT_TRUE(pc::key_by_name(k.name, key)) << k.name;
    EXPECT_EQ(key, static_cast<pc::Key>(k.code)) << k.name;
    EXPECT_EQ(pc::key_name(key), k.name);
    for (const TableKey& other : kTable) {
      if (&other != &k) {
        EXPECT_NE(other.code, k.code) << k.name << " and " << other.name;
      }
    }
  }
}

// Each key of the table, grey keys too, is held from its down to its up,
// and no other key with it, while the BIOS still gets the key.
TEST_F(KeysTest, EveryKeyIsHeldFromDownToUp) {
  for (const TableKey& k : kTable) {
    m->reset();
    feed(std::string("1 down ") + k.name);
    EXPECT_EQ(held(), std::vector<pc::KeyCode>{k.code}) << k.name;
    run_frames(pc::KeyboardController::kTypematicDelayFrames + 2);  // repeats keep it down
    EXPECT_EQ(held(), std::vector<pc::KeyCode>{k.code}) << k.name;
    feed(std::string("1 up ") + k.name);
    EXPECT_TRUE(held().empty()) << k.name;
  }
  m->reset();
  feed("1 down a\n1 down up\n1 down kp8\n1 up kp8");
  EXPECT_EQ(held(), (std::vector<pc::KeyCode>{pc::KeyCode::A, pc::KeyCode::Up}));
  EXPECT_EQ(call16(0x10).ax, 0x1E61);
  EXPECT_EQ(call16(0x10).ax, 0x48E0);
  feed("1 up up");
  EXPECT_EQ(held(), std::vector<pc::KeyCode>{pc::KeyCode::A});
  // reset lets every key go.
  m->reset();
  EXPECT_TRUE(held().empty());
}

// A handler of the program's own still reads every byte from port 60h,
// and the table follows them all the same.
TEST_F(KeysTest, AHandlerOfOnesOwnSeesTheBytesAndTheTableStillFollows) {
  std::vector<std::uint8_t> bytes;
  m->set_keyboard_handler([&] { bytes.push_back(m->in(pc::kPortKeyboardData)); });
  feed("1 down rctrl\n1 down lctrl\n1 up rctrl");
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xE0, 0x1D, 0x1D, 0xE0, 0x9D}));
  EXPECT_EQ(held(), std::vector<pc::KeyCode>{pc::KeyCode::LCtrl});
  EXPECT_EQ(m->keyboard_bios().keys_waiting(), 0);
}

// Asking whether a key is down is taking input: a loop that only asks sees
// time move and its scripted key come, and is ended once input has.
TEST_F(KeysTest, PollingAKeyLetsTimeMoveAndEndsWithTheInput) {
  m->play_script(parsed("20 down space\n+3 up space"), "space.txt");
  while (!m->key_held(pc::KeyCode::Space)) {
  }
  EXPECT_EQ(m->frame(), 20u);
  try {
    for (;;) m->key_held(pc::KeyCode::Esc);
  } catch (const pc::RunEnded& ended) {
    EXPECT_EQ(ended.reason(), pc::RunEndReason::input_ended);
  }
  // Counted from the first frame to begin once the script was played through.
  EXPECT_EQ(m->frame(), 24 + pc::kPollingGraceFrames);
}

// key_pressed and read_key give what the enhanced services give.
TEST_F(KeysTest, ConsoleCallsGiveTheBiosCodes) {
  const char* scripts[] = {"1 key a",
                           "1 type A",
                           "1 key f12",
                           "1 key up",
                           "1 key esc",
                           "1 key kp/",
                           "1 key kpenter\n1 key delete",
                           "1 down lctrl\n1 key c"};
  for (const char* script : scripts) {
    pc::Machine bios;
    for (const pc::TimedEvent& e : parsed(script)) bios.feed(e.event);
    m->reset();
    EXPECT_FALSE(m->key_pressed());
    feed(script);
    while (bios.keyboard_bios().keys_waiting() > 0) {
      EXPECT_TRUE(m->key_pressed()) << script;
      pc::Registers r;
      r.ax = 0x1000;
      bios.int16(r);
      const pc::KeyPress k = m->read_key();
      EXPECT_EQ(k.ascii, r.al()) << script;
      EXPECT_EQ(k.scan, r.ah()) << script;
    }
    EXPECT_FALSE(m->key_pressed()) << script;
  }
  feed("1 up lctrl\n1 key a");
  const pc::KeyPress a = m->read_key();
  EXPECT_EQ(a.ascii, 'a');
  EXPECT_EQ(a.scan, 0x1E);
}

TEST(KeyNameTest, NamesAreReadInAnyCaseAndByTheirAliases) {
  const struct {
    const char* name;
    pc::KeyCode key;
  } cases[] = {
      {"esc", pc::KeyCode::Esc},
      {"Esc", pc::KeyCode::Esc},
      {"ESC", pc::KeyCode::Esc},
      {"escape", pc::KeyCode::Esc},
      {"Return", pc::KeyCode::Enter},
      {"ctrl", pc::KeyCode::LCtrl},
      {"CONTROL", pc::KeyCode::LCtrl},
      {"alt", pc::KeyCode::LAlt},
      {"Shift", pc::KeyCode::LShift},
      {"del", pc::KeyCode::Delete},
      {"ins", pc::KeyCode::Insert},
      {"PgUp", pc::KeyCode::PgUp},
      {"pageup", pc::KeyCode::PgUp},
      {"PageDown", pc::KeyCode::PgDn},
      {"pgdown", pc::KeyCode::PgDn},
      {"F11", pc::KeyCode::F11},
      {"A", pc::KeyCode::A},
      {"Digit1", pc::KeyCode::Digit1},
      {"LeftBracket", pc::KeyCode::LeftBracket},
      {"KPENTER", pc::KeyCode::KpEnter},
      {"kpslash", pc::KeyCode::KpSlash},
      {"0XE048", pc::KeyCode::Up},
  };
  for (const auto& c : cases) {
    pc::Key key = 0;
    EXPECT_TRUE(pc::key_by_name(c.name, key)) << c.name;
    EXPECT_EQ(key, static_cast<pc::Key>(c.key)) << c.name;
  }
  pc::Key key = 0;
  EXPECT_FALSE(pc::key_by_name("escap", key));
  EXPECT_FALSE(pc::key_by_name("", key));
}

TEST(KeyNameTest, AnUnknownNameIsToldTheNearest) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 key escap", "line 1: no key is named \"escap\"; did you mean \"esc\"?"},
      {"1 key ESCAP", "line 1: no key is named \"ESCAP\"; did you mean \"esc\"?"},
      {"1 down entr", "line 1: no key is named \"entr\"; did you mean \"enter\"?"},
      {"1 up pgupp", "line 1: no key is named \"pgupp\"; did you mean \"pgup\"?"},
      {"1 key rettrn", "line 1: no key is named \"rettrn\"; did you mean \"enter\"?"},
      {"1 key spcae", "line 1: no key is named \"spcae\"; did you mean \"space\"?"},
      {"1 key nosuch", "line 1: no key is named \"nosuch\""},
      {"1 key 0x80", "line 1: no key is named \"0x80\""},
  };
  for (const auto& c : cases) {
    std::vector<pc::TimedEvent> events;
    std::string error;
    EXPECT_FALSE(pc::parse_input_script(c.text, events, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// A # ends a line's words, except where the rest of the line is the text
// typed or the file written.
TEST(ScriptCommentTest, AHashClosesALineButTypedTextAndFileNamesKeepIt) {
  const struct {
    const char* text;
    std::vector<std::string> lines;  // format_event of each event
  } cases[] = {
      {"1 key a # the first", {"1 down a", "1 up a"}},
      {"2 down Esc\t#held\n+3 up ESC#let go", {"2 down esc", "5 up esc"}},
      {"4 mouse 3 4 # corner", {"4 mouse 3 4"}},
      {"4 click left#", {"4 press left", "5 release left"}},
      {"6 quit # leave", {"6 quit"}},
      {"1 type a#", {"1 down a", "1 up a", "2 down lshift", "2 down 3", "2 up 3", "2 up lshift"}},
      {"1 screenshot a#b.png", {"1 screenshot a#b.png"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (const pc::TimedEvent& e : parsed(c.text)) lines.push_back(pc::format_event(e));
    EXPECT_EQ(lines, c.lines) << c.text;
  }
  std::vector<pc::TimedEvent> events;
  std::string error;
  EXPECT_FALSE(pc::parse_input_script("1 key a b # c", events, error));
  EXPECT_EQ(error, "line 1: unexpected \"b\" at the end");
  // A recorded quit plays back as one.
  const std::vector<pc::TimedEvent> quit = parsed("7 quit");
  ASSERT_EQ(quit.size(), 1u);
  EXPECT_EQ(quit[0].event.kind, pc::InputEvent::Kind::quit);
  EXPECT_EQ(quit[0].frame, 7u);
}

[[noreturn]] void as_a_program(const std::function<int()>& body) {
  std::exit(pc::run_program(body));
}

using QuitTest = KeysTest;

// Asked to quit, a program sees the request and an Esc, once however often
// it is asked.
TEST_F(QuitTest, ARequestIsSeenAndTypesEscOnce) {
  EXPECT_FALSE(m->quit_requested());
  m->play_script(parsed("3 quit\n4 quit"), "quit.txt");
  run_frames(3);
  EXPECT_TRUE(m->quit_requested());
  run_frames(2);
  EXPECT_EQ(m->keyboard_bios().keys_waiting(), 1);
  EXPECT_EQ(call16(0x10).ax, 0x011B);
  EXPECT_TRUE(held().empty());
  m->reset();
  EXPECT_FALSE(m->quit_requested());
}

// A quit from the window is recorded, so that the replay quits too.
TEST_F(QuitTest, AQuitIsRecordedAsAScriptLine) {
  const std::string path = ::testing::TempDir() + "keys_test_quit_recording.txt";
  m->record_input(path);
  run_frames(4);
  pc::InputEvent quit;
  quit.kind = pc::InputEvent::Kind::quit;
  m->feed(quit);
  ASSERT_TRUE(m->save_recording());
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string text(256, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  std::remove(path.c_str());
  EXPECT_NE(text.find("\n4 quit\n"), std::string::npos) << text;
  std::vector<pc::TimedEvent> events;
  std::string error;
  ASSERT_TRUE(pc::parse_input_script(text, events, error)) << error;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event.kind, pc::InputEvent::Kind::quit);
}

// The program that reacts ends as it likes, its cleanup done.
TEST_F(QuitTest, AProgramThatReactsEndsWithItsOwnStatus) {
  EXPECT_EXIT(as_a_program([] {
                pc::machine().reset();
                pc::machine().play_script(parsed("10 quit"), "quit.txt");
                while (!pc::quit_requested()) pc::machine().in(pc::kPortInputStatus1);
                std::fputs("saved the game\n", stderr);
                return 7;
              }),
              testing::ExitedWithCode(7), "saved the game");
  // One that only reads keys gets Esc.
  EXPECT_EXIT(as_a_program([] {
                pc::machine().reset();
                pc::machine().play_script(parsed("1 type hi\n10 quit"), "quit.txt");
                std::string typed;
                for (;;) {
                  const pc::KeyPress k = pc::read_key();
                  if (k.scan == 0x01) break;
                  typed += static_cast<char>(k.ascii);
                }
                std::fprintf(stderr, "typed %s, then Esc\n", typed.c_str());
                return 0;
              }),
              testing::ExitedWithCode(0), "typed hi, then Esc");
}

// One that goes on is ended kQuitGraceFrames later as a closed window ends
// it, the end-of-run screenshot taken; so is one that waits for a key that
// can no longer come.
TEST_F(QuitTest, AProgramThatGoesOnIsEndedWith130) {
  m->play_script(parsed("5 quit"), "quit.txt");
  try {
    for (;;) run_frames(1);
  } catch (const pc::RunEnded& ended) {
    EXPECT_EQ(ended.reason(), pc::RunEndReason::window_closed);
    EXPECT_EQ(ended.status(), pc::kWindowClosedStatus);
    EXPECT_FALSE(ended.reported());
  }
  EXPECT_EQ(m->frame(), 5 + pc::kQuitGraceFrames);
  // Once ended, the machine runs on for whoever caught it.
  run_frames(3);
  EXPECT_EQ(m->frame(), 8 + pc::kQuitGraceFrames);

  struct EndMarker final : pc::Display {
    void run_ending(const pc::VgaHardware&) override { std::fputs("the run ended\n", stderr); }
  };
  EXPECT_EXIT(as_a_program([] {
                pc::machine().reset();
                pc::machine().attach_display(std::make_unique<EndMarker>());
                pc::machine().play_script(parsed("2 quit"), "quit.txt");
                for (;;) pc::machine().in(pc::kPortInputStatus1);
                return 0;
              }),
              testing::ExitedWithCode(pc::kWindowClosedStatus), "the run ended");
  EXPECT_EXIT(as_a_program([] {
                pc::machine().reset();
                pc::machine().play_script(parsed("2 quit"), "quit.txt");
                for (;;) pc::read_key();  // Esc, then a wait for nothing
                return 0;
              }),
              testing::ExitedWithCode(pc::kWindowClosedStatus), "");
}

}  // namespace
