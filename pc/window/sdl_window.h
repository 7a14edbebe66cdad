// The adapter's window, on SDL2: the card's picture as a monitor would show
// it (picture_layout.h), and, while the window is open, a retrace that
// follows real time at 70 frames a second (wall_clock_beam.h), so that a
// program waiting for the retrace once a frame runs at the monitor's pace.
//
// The window shows the card at each retrace the program sees begin, so what
// is drawn between two retraces appears at the next one; before each mode set,
// so the old mode's last picture is seen even in a program that never waits;
// and again whenever it is uncovered or resized. Events are handled at those
// moments too.
//
// Input. Keys go to the PC by their place on the keyboard (scan_codes.h),
// whatever the host's layout; the host's own key repeat is left out, as the
// emulated keyboard repeats a held key itself. The pointer is mapped back
// through the scaled picture to a pixel of the screen (outside the picture,
// the nearest pixel on its edge), and the buttons follow. All of it is
// handed to the machine at the next retrace the program sees, so a key
// pressed in the window reaches the program by then, and a recording
// (PCEMU_RECORD) holds it at that frame. While the program has the mouse
// driver, the host's pointer is hidden over the window and the driver's
// cursor is drawn over the window's copy of the picture, never into display
// memory. Closing the window takes it down and asks the program to quit
// (keys.h): a quit event, fed (and recorded) with the retrace's other input,
// sets pc::quit_requested() and sends Esc; a program still running
// kQuitGraceFrames later ends by RunEnded with kWindowClosedStatus
// (run_ended.h). During a pause, closing it lets the run go on without it,
// as a key press does.
//
// Sound. While the window is open the speaker is heard through SDL's audio
// (sdl_audio.h), the device opened at the first sound.
//
// SDL itself is loaded when the first window is asked for (sdl_api.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/devices.h"
#include "pc/display.h"
#include "pc/input_queue.h"
#include "pc/input_script.h"
#include "pc/machine.h"
#include "pc/wall_clock_beam.h"
#include "pc/window/picture_layout.h"
#include "pc/window/sdl_api.h"
#include "pc/window/sdl_audio.h"

namespace pc::window {

class SdlWindow final : public Display {
 public:
  // Null, with the reason in error, when SDL cannot be loaded or has no
  // display to open it on.
  static std::unique_ptr<SdlWindow> open(Machine& m, const WindowOptions& options,
                                         std::string& error);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  void mode_changing(const VgaHardware& vga) override;
  void retrace_began(const VgaHardware& vga) override;
  void run_ending(const VgaHardware& vga) override;
  RetraceClock* retrace_clock() override { return &beam_; }

  // Shows what the card holds now.
  void present(const VgaHardware& vga);

  // The SDL window (null once closed) and where the picture last went in it,
  // for tests that read back what the window shows.
  SDL_Window* sdl_window() const { return window_; }
  PictureLayout layout() const { return layout_; }

 private:
  SdlWindow(const SdlApi& sdl, Machine& m, const WindowOptions& options, SDL_Window* window);
  void handle_events();
  // Turns one SDL event into the PC's input, kept until the next retrace.
  void take_input(const SDL_Event& e);
  // The first game controller's left stick and A, B buttons as the joystick.
  void take_controller_input(const SDL_Event& e);
  void pause(const VgaHardware& vga);
  void set_title(bool paused);
  // Takes the window down and gives the retrace back to the virtual beam.
  void shut();

  const SdlApi& sdl_;
  Machine& machine_;
  WindowOptions options_;
  SDL_Window* window_;
  SDL_Surface* canvas_ = nullptr;
  PictureLayout layout_;
  SteadyTime time_;
  WallClockBeam beam_;
  std::unique_ptr<ScreenPicture> picture_;
  InputQueue pending_;
  int pointer_x_ = -1, pointer_y_ = -1;  // the screen pixel last reported
  bool host_cursor_hidden_ = false;
  SoundSink* audio_ = nullptr;                // attached to the machine while open
  SDL_GameController* controller_ = nullptr;  // the one followed, if any
  SDL_JoystickID controller_id_ = -1;
  int stick_x_ = 0, stick_y_ = 0;  // as last reported, -100..100
};

// The WindowOpener this library hands to the adapter.
std::unique_ptr<Display> open_sdl_window(Machine& m, const WindowOptions& options,
                                         std::string& error);

}  // namespace pc::window
