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
#include <functional>
#include <memory>
#include <string>

#include "pc/colour.h"
#include "pc/devices.h"
#include "pc/machine.h"
#include "pc/window/sdl_window.h"
#include "rasterlib/rasterlib.h"
#include "x11_window.h"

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

// An X server of the test's own, for every case of this program.
class PrivateXServer {
 public:
  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                          "1280x1024x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c;
    while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (spawned != 0) {
      pid_ = -1;
      return false;
    }
    if (number.empty()) {
      stop();
      return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

PrivateXServer server;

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
        for (int i = 0; i < 3; ++i) want[i] = pc::channel_from_level(dac[3 * colour + i]);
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
  EXPECT_EXIT(
      {
        pc::machine().attach_display(std::make_unique<EndMarker>());
        std::string why;
        if (!pc::open_window({}, &why)) std::exit(1);
        // What a window manager sends when the close button is pressed.
        auto* win = dynamic_cast<pc::window::SdlWindow*>(pc::machine().window());
        if (!testsupport::send_close_request(win->sdl_window())) std::exit(2);
        for (int frame = 0; frame < 700; ++frame) wait_retrace();
        std::exit(0);
      },
      testing::ExitedWithCode(pc::kWindowClosedStatus), "the run ended");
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
