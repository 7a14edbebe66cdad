// The window, for real: the test starts a private X server (Xvfb), opens the
// window on it, draws, waits for a retrace and reads back from the X server
// what the window shows. Without Xvfb the window cases are skipped; the
// layout cases need no display.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/colour.h"
#include "pc/bios_call.h"
#include "pc/devices.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/run_ended.h"
#include "pc/window/sdl_window.h"
#include "rasterlib/rasterlib.h"
#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/private_x_server.h"
#include "support/temp_dir.h"
#include "support/x11_window.h"

extern char** environ;

namespace {

using pc::window::fit_picture;
using pc::window::screen_row;

TEST(WindowLayout, TheLargestWholeScaleAt4x3FitsCentred) {
  struct Case {
    int w, h;
    int scale, x, y;
  };
  const Case cases[] =
      {
          {320, 240, 1, 0, 0},     {700, 530, 2, 30, 25}, {1600, 1200, 5, 0, 0},
          {1000, 300, 1, 340, 30}, {963, 721, 3, 1, 0},   {640, 1000, 2, 0, 260},
          {200, 100, 1, -60, -70},  // smaller than the picture: it is cropped, still centred
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    pc::window::PictureLayout l = fit_picture(c.w, c.h);
    EXPECT_EQ(l.scale, c.scale);
    EXPECT_EQ(l.width, 320 * c.scale);
    EXPECT_EQ(l.height, 240 * c.scale);
    EXPECT_EQ(l.x, c.x);
    EXPECT_EQ(l.y, c.y);
  }
}

TEST(WindowLayout, EachScreenRowTakesOnePointTwoTimesTheScaleInWindowRows) {
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(testing::Message() << "scale " << k);
    std::array<int, 200> rows{};
    int previous = 0;
    for (int r = 0; r < 240 * k; ++r) {
      int s = screen_row(r, k);
      ASSERT_TRUE(s == previous || s == previous + 1) << "picture row " << r;
      ++rows[s];
      previous = s;
    }
    // All 200 rows, in order, each 1.2k rows tall give or take a part of a row.
    for (int s = 0; s < 200; ++s) {
      EXPECT_GE(rows[s] * 5, 6 * k - 5) << "screen row " << s;
      EXPECT_LE(rows[s] * 5, 6 * k + 5) << "screen row " << s;
    }
  }
}

TEST(WindowLayout, APointInTheWindowMapsBackToTheScreenPixelShownThere) {
  const pc::window::PictureLayout l = fit_picture(963, 721);  // scale 3 at (1, 0)
  const struct {
    int wx, wy, x, y;
  } cases[] = {
      {1, 0, 0, 0},         {3, 3, 0, 0}, {4, 4, 1, 1},      {301, 361, 100, 100},
      {960, 719, 319, 199}, {0, 0, 0, 0}, {-50, 300, 0, 83}, {2000, 2000, 319, 199},
  };
  for (const auto& c : cases) {
    int x = -1, y = -1;
    pc::window::picture_pixel(l, c.wx, c.wy, x, y);
    EXPECT_EQ(x, c.x) << c.wx << ", " << c.wy;
    EXPECT_EQ(y, c.y) << c.wx << ", " << c.wy;
    // Inside the picture, the pixel is the one painted there.
    if (c.wx >= 1 && c.wx < 961 && c.wy >= 0 && c.wy < 720) {
      EXPECT_EQ(y, screen_row(c.wy, 3));
    }
  }
}

TEST(WindowLayout, TheCursorIsCutAtThePicturesAndTheCanvassEdges) {
  struct Case {
    int w, h;  // canvas
    int x, y;  // cursor tip, a screen pixel
  };
  const Case cases[] = {
      {660, 500, 0, 0}, {660, 500, 318, 198}, {200, 100, 150, 90}, {963, 721, 319, 199}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.x << ", " << c.y);
    const pc::window::PictureLayout l = fit_picture(c.w, c.h);
    constexpr int kGuard = 4096;
    const int pitch = c.w + 3;
    std::vector<std::uint32_t> mem(static_cast<std::size_t>(pitch) * c.h + 2 * kGuard, 7);
    std::uint32_t* canvas = mem.data() + kGuard;
    pc::window::paint_cursor(l, c.x, c.y, 1, 2, canvas, c.w, c.h, pitch);
    for (int i = 0; i < kGuard; ++i) {
      ASSERT_EQ(mem[i], 7u);
      ASSERT_EQ(mem[mem.size() - 1 - i], 7u);
    }
    for (int y = 0; y < c.h; ++y) {
      for (int x = c.w; x < pitch; ++x) ASSERT_EQ(canvas[y * pitch + x], 7u) << x << ", " << y;
      for (int x = 0; x < c.w; ++x) {
        const std::uint32_t v = canvas[y * pitch + x];
        if (v == 7u) continue;
        // Only over the picture, and only at or right of and below the tip.
        int sx = 0, sy = 0;
        pc::window::picture_pixel(l, x, y, sx, sy);
        ASSERT_TRUE(x >= l.x && y >= l.y && x < l.x + l.width && y < l.y + l.height)
            << x << ", " << y;
        ASSERT_GE(sx, c.x);
        ASSERT_GE(sy, c.y);
      }
    }
    // The tip itself is outline, wherever it shows.
    const int tx = l.x + c.x * l.scale, ty = l.y + (c.y * 240 * l.scale + 199) / 200;
    if (tx >= 0 && tx < c.w && ty >= 0 && ty < c.h) {
      EXPECT_EQ(canvas[ty * pitch + tx], 1u);
    }
  }
}

// An X server of the test's own, for every case of this program.
testsupport::PrivateXServer server;

using testsupport::Capture;

Capture capture(SDL_Window* w) {
  return testsupport::capture_window(w);
}

// Waits as pal_set does: out of a retrace in progress, into the next.
void wait_retrace() {
  pc::VgaHardware& vga = pc::machine().vga();
  while (vga.in(pc::kPortInputStatus1)&pc::kStatusVerticalRetrace) {
  }
  while (!(vga.in(pc::kPortInputStatus1)&pc::kStatusVerticalRetrace)) {
  }
}

// Compares the window with the screen `index(x, y)` through `dac`, scaled
// and centred at 4:3 as the window promises, black around it.
::testing::AssertionResult shows(const Capture& c, const std::function<int(int, int)>& index,
                                 const std::array<std::uint8_t, 768>& dac) {
  if (c.pixels.empty()) return ::testing::AssertionFailure() << "nothing captured";
  const int k = std::max(1, std::min(c.width / 320, c.height / 240));
  const int x0 = (c.width - 320 * k) / 2, y0 = (c.height - 240 * k) / 2;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      std::array<std::uint8_t, 3> want{};
      const int px = x - x0, py = y - y0;
      if (px >= 0 && px < 320 * k && py >= 0 && py < 240 * k) {
        const int colour = index(px / k, py * 200 / (240 * k));
        for (int i = 0; i < 3; ++i) want[i] = base::channel_from_level(dac[3 * colour + i]);
      }
      if (c.at(x, y) != want) {
        return ::testing::AssertionFailure()
               << "window pixel (" << x << ", " << y << ") is " << int{c.at(x, y)[0]} << ","
               << int{c.at(x, y)[1]} << "," << int{c.at(x, y)[2]} << ", not " << int{want[0]} << ","
               << int{want[1]} << "," << int{want[2]} << " (scale " << k << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

int pattern(int x, int y) {
  return (x + 37 * y) & 255;  // neighbours differ across and down
}

std::array<std::uint8_t, 768> distinct_colours() {
  std::array<std::uint8_t, 768> dac;
  for (int k = 0; k < 256; ++k) {
    dac[3 * k] = static_cast<std::uint8_t>(k & 63);
    dac[3 * k + 1] = static_cast<std::uint8_t>(k >> 2);
    dac[3 * k + 2] = static_cast<std::uint8_t>((k * 5 + 17) & 63);
  }
  return dac;
}

void draw_pattern() {
  std::uint8_t* screen = pc::machine().screen();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen[y * 320 + x] = static_cast<std::uint8_t>(pattern(x, y));
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server.start(); }
  static void TearDownTestSuite() { server.stop(); }

  void SetUp() override {
    if (!server.running()) GTEST_SKIP() << "no Xvfb to open a window on";
    pc::machine().reset();
    std::string why;
    ASSERT_TRUE(pc::open_window({}, &why)) << why;
    window = dynamic_cast<pc::window::SdlWindow*>(pc::machine().window());
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    pc::close_window();
    pc::machine().reset();
  }

  // Resizes the window and waits until the X server and SDL both have it.
  void resize(int w, int h) {
    SDL_Window* sw = window->sdl_window();
    SDL_SetWindowSize(sw, w, h);
    for (int tries = 0; tries < 500; ++tries) {
      SDL_PumpEvents();
      int xw = 0, xh = 0, sw_w = 0, sw_h = 0;
      testsupport::x11_window_size(sw, xw, xh);
      SDL_GetWindowSize(sw, &sw_w, &sw_h);
      if (xw == w && xh == h && sw_w == w && sw_h == h) return;
      SDL_Delay(2);
    }
    ADD_FAILURE() << "the window did not take the size " << w << " x " << h;
  }

  pc::window::SdlWindow* window = nullptr;
};

TEST_F(WindowTest, ShowsTheScreenThroughTheDacScaledAt4x3) {
  EXPECT_TRUE(SDL_GetWindowFlags(window->sdl_window()) & SDL_WINDOW_RESIZABLE);
  EXPECT_NE(pc::machine().vga().retrace_clock(), nullptr);  // real time while open

  rasterlib::on();
  draw_pattern();
  const auto dac = distinct_colours();
  rasterlib::pal_set(dac.data());
  for (auto [w, h] : {std::pair{700, 530}, std::pair{963, 721}, std::pair{320, 240}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    resize(w, h);
    wait_retrace();
    EXPECT_TRUE(shows(capture(window->sdl_window()), pattern, dac));
  }

  pc::close_window();
  EXPECT_EQ(pc::machine().vga().retrace_clock(), nullptr);  // the virtual beam again
}

TEST_F(WindowTest, AResetKeepsTheWindowAndItsRealTimeRetrace) {
  pc::RetraceClock* real_time = pc::machine().vga().retrace_clock();
  ASSERT_NE(real_time, nullptr);
  pc::machine().reset();
  EXPECT_TRUE(pc::window_is_open());
  EXPECT_EQ(pc::machine().vga().retrace_clock(), real_time);
  // And what is drawn after the reset still reaches the window at a retrace.
  rasterlib::on();
  draw_pattern();
  const auto dac = distinct_colours();
  rasterlib::pal_set(dac.data());
  resize(660, 500);
  wait_retrace();
  EXPECT_TRUE(shows(capture(window->sdl_window()), pattern, dac));
}

TEST_F(WindowTest, WhatIsDrawnBetweenTwoRetracesAppearsAtTheNext) {
  resize(660, 500);
  rasterlib::on();
  draw_pattern();
  const auto dac = distinct_colours();
  rasterlib::pal_set(dac.data());
  wait_retrace();
  ASSERT_TRUE(shows(capture(window->sdl_window()), pattern, dac));

  rasterlib::fbox(10, 20, 99, 59, 200, pc::machine().screen());
  auto with_box = [](int x, int y) {
    return x >= 10 && x <= 99 && y >= 20 && y <= 59 ? 200 : pattern(x, y);
  };
  EXPECT_TRUE(shows(capture(window->sdl_window()), pattern, dac));  // not yet
  wait_retrace();
  EXPECT_TRUE(shows(capture(window->sdl_window()), with_box, dac));
}

TEST_F(WindowTest, TextModeIsAPlainScreen) {
  resize(700, 530);
  rasterlib::on();
  draw_pattern();
  rasterlib::off();
  rasterlib::rgb(0, 63, 32, 5);
  wait_retrace();
  EXPECT_TRUE(shows(
      capture(window->sdl_window()), [](int, int) { return 0; }, pc::machine().vga().dac()));
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgram) {
  // The child opens its own window: an X connection is not to be shared
  // across fork.
  pc::close_window();
  // Says so when the machine goes, as it does only if the program ends
  // through the normal exit (which takes the end-of-run screenshot).
  struct EndMarker final : pc::Display {
    void run_ending(const pc::VgaHardware&) override { std::fputs("the run ended\n", stderr); }
  };
  // As a program's main runs it (pc::run_program).
  EXPECT_EXIT(std::exit(pc::run_program([] {
                pc::machine().attach_display(std::make_unique<EndMarker>());
                std::string why;
                if (!pc::open_window({}, &why)) std::exit(1);
                // What a window manager sends when the close button is pressed.
                auto* win = dynamic_cast<pc::window::SdlWindow*>(pc::machine().window());
                if (!testsupport::send_close_request(win->sdl_window())) std::exit(2);
                for (int frame = 0; frame < 700; ++frame) wait_retrace();
                return 0;
              })),
              testing::ExitedWithCode(pc::kWindowClosedStatus), "the run ended");
}

// Closing the window asks the program to quit: it sees the request and an
// Esc, and ends as it likes, its cleanup done.
TEST_F(WindowTest, ClosingTheWindowLetsAProgramThatReactsEndAsItLikes) {
  pc::close_window();
  EXPECT_EXIT(std::exit(pc::run_program([] {
                std::string why;
                if (!pc::open_window({}, &why)) std::exit(1);
                auto* win = dynamic_cast<pc::window::SdlWindow*>(pc::machine().window());
                if (!testsupport::send_close_request(win->sdl_window())) std::exit(2);
                for (int frame = 0; frame < 700 && !pc::quit_requested(); ++frame) {
                  wait_retrace();
                }
                if (!pc::quit_requested()) return 3;
                const pc::KeyPress k = pc::read_key();
                std::fprintf(stderr, "cleaned up after key %02X\n", k.scan);
                return 5;
              })),
              testing::ExitedWithCode(5), "cleaned up after key 01");
}

// In the process that has the window, closing it ends the run by RunEnded,
// caught there like any exception: the window is down, the retrace is the
// virtual beam's again, and the process goes on headless.
TEST_F(WindowTest, ClosingTheWindowEndsTheRunForTheCallerToCatch) {
  ASSERT_TRUE(testsupport::send_close_request(window->sdl_window()));
  int frames = 0;
  try {
    for (; frames < 700; ++frames) wait_retrace();
    FAIL() << "the run went on after the window was closed";
  } catch (const pc::RunEnded& ended) {
    EXPECT_EQ(ended.reason(), pc::RunEndReason::window_closed);
    EXPECT_EQ(ended.status(), pc::kWindowClosedStatus);
    EXPECT_FALSE(ended.reported());
  }
  EXPECT_EQ(window->sdl_window(), nullptr);
  EXPECT_EQ(pc::machine().vga().retrace_clock(), nullptr);
  const std::uint64_t frame = pc::machine().frame();
  for (int i = 0; i < 3; ++i) wait_retrace();
  EXPECT_EQ(pc::machine().frame(), frame + 3);
}

TEST_F(WindowTest, APauseWaitsForAKeyAndClosingThereLetsTheRunGoOn) {
  pc::close_window();
  std::string why;
  ASSERT_TRUE(pc::open_window({.pause = true}, &why)) << why;
  window = dynamic_cast<pc::window::SdlWindow*>(pc::machine().window());
  rasterlib::on();  // from text mode: no pause

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_SPACE;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  rasterlib::off();  // leaves mode 13h: waits, and the key lets it go on
  EXPECT_NE(window->sdl_window(), nullptr);

  rasterlib::on();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  rasterlib::off();  // closing during the wait: no window, but the run goes on
  EXPECT_EQ(window->sdl_window(), nullptr);
  EXPECT_EQ(pc::machine().vga().retrace_clock(), nullptr);
  rasterlib::on();
  wait_retrace();
}

}  // namespace

// ------------------------------------------------------------------ input

namespace {

// Runs a program to its end; its exit status, or -1.
int run_and_wait(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// xdotool, as a person at the X server: events through XTEST, which the
// window takes exactly as it takes a real keyboard's and mouse's.
bool xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"xdotool"};
  all.insert(all.end(), args.begin(), args.end());
  return run_and_wait(all) == 0;
}

// Lets retraces go by until `done`, or a second of them.
bool frames_until(const std::function<bool()>& done) {
  for (int frame = 0; frame < 70; ++frame) {
    if (done()) return true;
    wait_retrace();
  }
  return done();
}

}  // namespace

TEST_F(WindowTest, TheMouseCursorIsDrawnInTheWindowAndNowhereElse) {
  resize(660, 500);  // scale 2, the picture at (10, 10)
  rasterlib::on();
  draw_pattern();
  const auto dac = distinct_colours();
  rasterlib::pal_set(dac.data());
  pc::call_bios(&pc::Machine::int33, 0x0000);
  pc::call_bios(&pc::Machine::int33, 0x0001);
  pc::InputEvent move;
  move.kind = pc::InputEvent::Kind::mouse_move;
  move.x = 100;
  move.y = 50;
  pc::machine().feed(move);
  wait_retrace();
  const Capture c = capture(window->sdl_window());
  ASSERT_FALSE(c.pixels.empty());
  // The tip's outline at screen pixel (100, 50), window (10 + 200, 10 + 120);
  // the fill at (101, 52), window (10 + 202, 10 + 125).
  EXPECT_EQ(c.at(210, 130), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(c.at(212, 135), (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(c.at(208, 130),
            (std::array<std::uint8_t, 3>{base::channel_from_level(dac[3 * pattern(99, 50)]),
                                         base::channel_from_level(dac[3 * pattern(99, 50) + 1]),
                                         base::channel_from_level(dac[3 * pattern(99, 50) + 2])}));
  // Display memory still holds the pattern alone.
  const std::uint8_t* screen = pc::machine().screen();
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(screen[i], pattern(i % 320, i / 320)) << i;

  // Hidden, the window shows the screen alone again.
  pc::call_bios(&pc::Machine::int33, 0x0002);
  wait_retrace();
  EXPECT_TRUE(shows(capture(window->sdl_window()), pattern, dac));
}

TEST_F(WindowTest, KeysAndThePointerOfTheXServerReachTheProgram) {
  resize(963, 721);  // scale 3, the picture at (1, 0)
  rasterlib::on();
  pc::call_bios(&pc::Machine::int33, 0x0000);
  wait_retrace();
  const std::string id = std::to_string(testsupport::x11_window_id(window->sdl_window()));
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
  // Window pixel (301, 361) shows screen pixel (100, 361 * 200 / 720 = 100).
  ASSERT_TRUE(xdotool({"mousemove", "--window", id, "301", "361"}));
  ASSERT_TRUE(xdotool({"key", "Up", "shift+a", "KP_Enter"}));
  ASSERT_TRUE(xdotool({"click", "3"}));

  std::vector<std::uint16_t> keys;
  EXPECT_TRUE(frames_until([&] {
    while (!pc::call_bios(&pc::Machine::int16, 0x1100).zf)
      keys.push_back(pc::call_bios(&pc::Machine::int16, 0x1000).ax);
    return keys.size() >= 3;
  }));
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{0x48E0, 0x1E41, 0xE00D}));
  pc::Registers at = pc::call_bios(&pc::Machine::int33, 0x0003);
  EXPECT_EQ(at.cx, 200);  // x doubled
  EXPECT_EQ(at.dx, 100);
  pc::Registers right;
  right.ax = 0x0005;
  right.bx = 1;
  pc::machine().int33(right);
  EXPECT_EQ(right.bx, 1);  // one press of the right button
}

TEST_F(WindowTest, ASessionRecordedInTheWindowReplaysHeadlessToTheSameScreen) {
  pc::close_window();
  testsupport::TempDir dir;
  std::vector<std::uint8_t> palette(768);
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>((i * 5) % 64);
  testsupport::Bytes pixels;
  for (int i = 0; i < 40 * 30; ++i)
    pixels.push_back(static_cast<std::uint8_t>(i % 40 + i / 40 * 3));
  testsupport::write_bytes(dir / "pic.cel", testsupport::cel_bytes(40, 30, palette, pixels));

  // The viewer in a window of its own, recording; a person moves the mouse
  // onto the picture, zooms, moves on and leaves.
  const std::string record = dir / "session.txt";
  const std::string program = RASTERVIEW;
  // Under LeakSanitizer the child needs the suppression this program has
  // built in (sdl_leak_suppressions.cpp); elsewhere the setting is unused.
  const std::string suppressions = "leak:libdbus-1\n";
  testsupport::write_bytes(dir / "lsan.supp",
                           testsupport::Bytes(suppressions.begin(), suppressions.end()));
  std::vector<std::string> env_window = {"PCEMU_DISPLAY=window", "PCEMU_RECORD=" + record,
                                         "PCEMU_SCREENSHOTS=" + (dir / "window"),
                                         "LSAN_OPTIONS=suppressions=" + (dir / "lsan.supp")};
  auto spawn = [&](const std::vector<std::string>& settings) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "PCEMU_", 6) != 0) env.push_back(*e);
    }
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string file = dir / "pic.cel";
    char* argv[] = {const_cast<char*>(program.c_str()), file.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    return pid;
  };
  auto wait_for = [](pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  };

  const pid_t viewer = spawn(env_window);
  ASSERT_GT(viewer, 0);
  const std::string title = "rasterview - PC display";
  ASSERT_TRUE(xdotool({"search", "--sync", "--name", title, "windowfocus", "--sync"}));
  for (const char* step :
       {"mousemove --window %1 480 360", "key z", "mousemove --window %1 420 300", "key Escape"}) {
    std::vector<std::string> args = {"search", "--name", title};
    std::istringstream words(step);
    for (std::string w; words >> w;) args.push_back(w);
    if (args[3] == "key") args = {"key", args[4]};
    ASSERT_TRUE(xdotool(args)) << step;
    usleep(200 * 1000);
  }
  ASSERT_EQ(wait_for(viewer), 0);

  const testsupport::Bytes recorded = testsupport::read_bytes(record);
  const std::string text(recorded.begin(), recorded.end());
  EXPECT_NE(text.find(" down z\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" mouse "), std::string::npos) << text;
  EXPECT_NE(text.find(" down esc\n"), std::string::npos) << text;

  // Headless, the recording gives the same last picture.
  const pid_t replay = spawn(
      {"PCEMU_DISPLAY=headless", "PCEMU_INPUT=" + record, "PCEMU_SCREENSHOTS=" + (dir / "replay")});
  ASSERT_EQ(wait_for(replay), 0);
  auto last_graphics_shot = [](const std::string& folder) {
    std::string found;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      const std::string name = e.path().filename();
      if (name.find("-13h") != std::string::npos && name > found) found = name;
    }
    return folder + "/" + found;
  };
  const testsupport::Bytes shown = testsupport::read_bytes(last_graphics_shot(dir / "window"));
  const testsupport::Bytes replayed = testsupport::read_bytes(last_graphics_shot(dir / "replay"));
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(shown, replayed);
}
