// The adapter's window in a web page: the card's picture handed to the page,
// which paints it on its canvas, and, while it is shown, a retrace that
// follows real time at 70 frames a second.
//
// A program waiting for the retrace must not hold the browser: the beam's
// sleep gives the page its turn (emscripten's Asyncify unwinds the program's
// stack and resumes it later), so the page paints, takes its input and stays
// responsive while the same loop that runs natively runs here unchanged. A
// program built without Asyncify cannot yield: its waits keep the virtual
// beam, and it is shown as fast as it runs.
//
// The picture goes to the page at the moments the native window shows it: at
// each retrace the program sees begin, before each mode set and at the end
// of the run. It is painted as the native window paints it (picture_layout.h)
// at the size the page's Module.canvasSize() gives, and handed over through
// Module.present(mode, pixels, colours, rgba, width, height): the card's
// 64,000 indices and 768 8-bit channels, and the painted RGBA bytes. The page
// closes the window by setting Module.closed (its Stop): at the next retrace
// the program is asked to quit, as when the native window is closed
// (keys.h), and the picture is still shown while it ends by itself. One
// still running kQuitGraceFrames later (two seconds of the page's real-time
// retrace) ends by RunEnded with kWindowClosedStatus (run_ended.h); the
// exception is unwound through the program's stack like any other,
// Asyncify's instrumented frames included.
//
// Input: the page queues its keyboard's and mouse's events on the canvas in
// Module.input ({kind: 'key_down'|'key_up', code} with KeyboardEvent.code,
// {kind: 'mouse_move', x, y} in picture pixels, {kind: 'button_down'|
// 'button_up', button: 'left'|'middle'|'right'}); they reach the machine at
// the next retrace, as the native window's do, and the mouse cursor is
// painted over the picture as the window paints it.
//
// Sound: while the canvas is the program's window, the speaker's stream goes
// to the page as well (page_sound.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/devices.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "pc/wall_clock_beam.h"

namespace pc::web {

// The browser's clock; sleeping yields to the page.
//
// The browser's timers wake late, by a millisecond or several, while the
// retrace lasts 1.56 ms: a program woken at the real time would miss most
// retraces and run at a few frames a second. So a sleep ends, for the
// program, exactly when it asked to wake, and the clock it reads runs that
// much behind the browser's from then on; the next sleep is shortened by
// the lag to make it good. A lag of more than a tenth of a second (the page
// held up) is given up: the frames in between are lost, as on a monitor.
class BrowserTime final : public TimeSource {
 public:
  std::uint64_t now_ns() override;
  void sleep_ns(std::uint64_t ns) override;

 private:
  std::uint64_t lag_ns_ = 0;
};

class CanvasDisplay final : public Display {
 public:
  explicit CanvasDisplay(Machine& m);
  ~CanvasDisplay() override;
  CanvasDisplay(const CanvasDisplay&) = delete;
  CanvasDisplay& operator=(const CanvasDisplay&) = delete;

  void mode_changing(const VgaHardware& vga) override { present(vga); }
  void retrace_began(const VgaHardware& vga) override;
  void run_ending(const VgaHardware& vga) override;
  RetraceClock* retrace_clock() override { return real_time_ ? &beam_ : nullptr; }

  void present(const VgaHardware& vga);

 private:
  void take_input();

  Machine& machine_;
  SoundSink* sound_ = nullptr;  // attached to the machine while shown
  BrowserTime time_;
  WallClockBeam beam_;
  std::unique_ptr<ScreenPicture> picture_;
  std::vector<std::uint32_t> canvas_;  // the picture painted for the page
  bool real_time_;                     // the program can yield in a wait, so the retrace keeps time
};

// The WindowOpener this library hands to the adapter.
std::unique_ptr<Display> open_canvas(Machine& m, const WindowOptions& options, std::string& error);

// Hands open_canvas to the adapter; done before main by provide_canvas.cpp.
void provide();

}  // namespace pc::web
