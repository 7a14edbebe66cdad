// Opening, painting and closing the SDL window, and its events.
#include "pc/window/sdl_window.h"

#include <errno.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "pc/mouse.h"
#include "pc/window/provide.h"
#include "pc/window/scan_codes.h"

namespace pc::window {
namespace {

// Shows the card's screen in an SDL window and gathers the host's input for the machine. open()
// prepares SDL and builds the window; afterwards the display callbacks drive everything: they
// paint through present(), then read SDL's queue in handle_events() or, while paused, in pause().
// Input collects in pending_, which retrace_began() feeds to the machine. shut() is the one
// teardown, reached from a close request, the run's end and the destructor; a null window_ marks
// it as done, and the callbacks test for that on entry.
bool asks_to_close(const SDL_Event& e) {
  return e.type == SDL_QUIT ||
         (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
}

bool needs_repaint(const SDL_Event& e) {
  return e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
}

// The largest whole scale that leaves a tenth of the desktop free.
int opening_scale(const SdlApi& sdl) {
  SDL_DisplayMode desktop;
  if (sdl.GetDesktopDisplayMode(0, &desktop) != 0) return 2;
  // Multiplying before dividing keeps the whole-number result close: a 1920 by 1080 desktop offers
  // the picture 1728 by 972.
  PictureLayout l = fit_picture(desktop.w * 9 / 10, desktop.h * 9 / 10);
  return l.scale;
}

// A variable that is set but empty counts as not named.
bool named_in_environment(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(Machine& m, const WindowOptions& options,
                                           std::string& error) {
  // SDL reads these hints while it starts, so they have to be set before InitSubSystem picks a
  // driver.
  const SdlApi* api = sdl_api(error);
  if (api == nullptr) return nullptr;
  const SdlApi& sdl = *api;
  // Ctrl-C should stop the program as usual, not become a window event.
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The picture is painted in software; the window's own framebuffer takes
  // it without bringing in an OpenGL driver and its threads.
  sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Unless a driver is asked for by name, only a display that the
  // environment names is tried: probing for one that is not there makes the
  // display libraries print lines of their own, beside the run's one line.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    const bool x11 = named_in_environment("DISPLAY");
    const bool wayland = named_in_environment("WAYLAND_DISPLAY");
    if (!x11 && !wayland) {
      error = "no display to show it on";
      return nullptr;
    }
    if (!wayland) sdl.SetHint("SDL_VIDEODRIVER", "x11");
  }
  if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
    // The message is copied into the caller's string first, because Quit may discard SDL's own
    // text.
    error = sdl.GetError();
    sdl.Quit();
    return nullptr;
  }
  // With no display SDL falls back to drivers that show nothing; a window
  // there is only wanted when asked for by name.
  const char* driver = sdl.GetCurrentVideoDriver();
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    error = "no display to show it on";
    sdl.Quit();
    return nullptr;
  }
  // Without controller support the window still opens, only no controller
  // reaches the joystick; connected controllers arrive as events.
  if (sdl.has_controllers()) sdl.InitSubSystem(SDL_INIT_GAMECONTROLLER);
  const int k = opening_scale(sdl);
  SDL_Window* w = sdl.CreateWindow("PC display", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kScreenWidth * k, kAspectHeight * k,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (w == nullptr) {
    error = sdl.GetError();
    sdl.Quit();
    return nullptr;
  }
  // The window cannot be made smaller than the picture at scale 1.
  sdl.SetWindowMinimumSize(w, kScreenWidth, kAspectHeight);
  // The constructor is private, so make_unique cannot reach it. From here on the destructor takes
  // down the window and SDL, and no further cleanup is needed in this function.
  std::unique_ptr<SdlWindow> self(new SdlWindow(sdl, m, options, w));
  self->present(m.vga());
  return self;
}

// Hooks this object into the machine: the card gets a pointer to beam_, and the machine owns the
// sound sink while audio_ only refers to it. Both ties must be undone by shut() before the object
// goes. In the class time_ stands before beam_, so it is constructed by the time beam_ takes it.
SdlWindow::SdlWindow(const SdlApi& sdl, Machine& m, const WindowOptions& options,
                     SDL_Window* window)
    : sdl_(sdl),
      machine_(m),
      options_(options),
      window_(window),
      beam_(time_),
      picture_(std::make_unique<ScreenPicture>()) {
  set_title(false);
  machine_.vga().set_retrace_clock(&beam_);
  audio_ = &machine_.attach_sound(std::make_unique<SdlAudio>(sdl_));
}

SdlWindow::~SdlWindow() {
  shut();
}

// May be called more than once: after the first call window_ is null and nothing of SDL is touched
// again. The clock is withdrawn only if it is still this window's, so one installed since stays in
// place.
void SdlWindow::shut() {
  if (machine_.vga().retrace_clock() == &beam_) machine_.vga().set_retrace_clock(nullptr);
  if (window_ == nullptr) return;
  // The sound sink works through the same SDL, so it is detached while the library is still
  // running, before Quit.
  if (audio_ != nullptr) machine_.detach_sound(audio_);
  audio_ = nullptr;
  sdl_.FreeSurface(canvas_);
  canvas_ = nullptr;
  if (host_cursor_hidden_) sdl_.ShowCursor(SDL_ENABLE);
  if (controller_ != nullptr) sdl_.GameControllerClose(controller_);
  controller_ = nullptr;
  sdl_.DestroyWindow(window_);
  window_ = nullptr;
  sdl_.Quit();
}

// For a program called demo the paused title reads "demo - PC display - paused, press a key".
void SdlWindow::set_title(bool paused) {
  std::string title = std::string(program_invocation_short_name) + " - PC display";
  if (paused) title += " - paused, press a key";
  sdl_.SetWindowTitle(window_, title.c_str());
}

void SdlWindow::present(const VgaHardware& vga) {
  if (window_ == nullptr) return;
  // Fetched anew for each picture, since SDL invalidates a window's surface when the window is
  // resized.
  SDL_Surface* surface = sdl_.GetWindowSurface(window_);
  if (surface == nullptr) return;
  // The canvas has a fixed 32-bit format, so paint() can write whole pixels whatever format the
  // window has; the blit below converts. It is made again only when the window's size changes.
  if (canvas_ == nullptr || canvas_->w != surface->w || canvas_->h != surface->h) {
    sdl_.FreeSurface(canvas_);
    canvas_ =
        sdl_.CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
    // This picture is skipped, and the next call tries again because canvas_ is null.
    if (canvas_ == nullptr) return;
  }
  capture_screen(vga, *picture_);
  std::array<std::uint32_t, base::kPaletteEntries> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Three bytes make a colour, so entry 5 starts at byte 15.
    const std::uint8_t* c = picture_->colours.data() + 3 * i;
    colours[i] = sdl_.MapRGB(canvas_->format, c[0], c[1], c[2]);
  }
  // Kept after painting, because take_input() maps the pointer back through the layout last shown.
  layout_ = fit_picture(canvas_->w, canvas_->h);
  if (SDL_MUSTLOCK(canvas_)) sdl_.LockSurface(canvas_);
  auto* pixels = static_cast<std::uint32_t*>(canvas_->pixels);
  // SDL gives the pitch in bytes; divided by 4 it counts pixels, so 2560 becomes 640.
  paint(*picture_, colours, layout_, pixels, canvas_->w, canvas_->h, canvas_->pitch / 4);
  const MouseDriver& mouse = machine_.mouse();
  if (mouse.cursor_shown() && vga.mode() == kMode320x200x256) {
    paint_cursor(layout_, mouse.cursor_pixel_x(), mouse.cursor_pixel_y(),
                 sdl_.MapRGB(canvas_->format, 0, 0, 0), sdl_.MapRGB(canvas_->format, 255, 255, 255),
                 pixels, canvas_->w, canvas_->h, canvas_->pitch / 4);
  }
  if (SDL_MUSTLOCK(canvas_)) sdl_.UnlockSurface(canvas_);
  sdl_.BlitSurface(canvas_, nullptr, surface, nullptr);
  sdl_.UpdateWindowSurface(window_);
  if (mouse.installed() != host_cursor_hidden_) {
    host_cursor_hidden_ = mouse.installed();
    sdl_.ShowCursor(host_cursor_hidden_ ? SDL_DISABLE : SDL_ENABLE);
  }
}

// Cases that return drop their event; those that break have filled in one PC event, which is
// queued at the end.
void SdlWindow::take_input(const SDL_Event& e) {
  InputEvent in;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat || !pc_key_for(e.key.keysym.scancode, in.key)) return;
      in.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::key_down : InputEvent::Kind::key_up;
      break;
    case SDL_MOUSEMOTION: {
      int x = 0, y = 0;
      picture_pixel(layout_, e.motion.x, e.motion.y, x, y);
      // In a scaled picture several window positions fall on one screen pixel, and only a change
      // of pixel is reported.
      if (x == pointer_x_ && y == pointer_y_) return;
      pointer_x_ = x;
      pointer_y_ = y;
      in.kind = InputEvent::Kind::mouse_move;
      in.x = x;
      in.y = y;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Indexed by SDL's button number, where left is 1, middle 2 and right 3; side buttons, from
      // 4 up, are ignored.
      const std::uint8_t bits[] = {0, kMouseLeft, kMouseMiddle, kMouseRight};
      if (e.button.button >= std::size(bits) || e.button.button == 0) return;
      in.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::button_down
                                              : InputEvent::Kind::button_up;
      in.button = bits[e.button.button];
      break;
    }
    default:
      take_controller_input(e);
      return;
  }
  pending_.add(std::move(in));
}

void SdlWindow::take_controller_input(const SDL_Event& e) {
  if (!sdl_.has_controllers()) return;
  InputEvent in;
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // One controller is followed at a time, so others are passed over while it is held. An added
      // event carries a device index, but the later events carry an instance id, which is why the
      // id is looked up once the controller is open.
      if (controller_ != nullptr || !sdl_.IsGameController(e.cdevice.which)) return;
      controller_ = sdl_.GameControllerOpen(e.cdevice.which);
      if (controller_ != nullptr) {
        controller_id_ = sdl_.JoystickInstanceID(sdl_.GameControllerGetJoystick(controller_));
      }
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (controller_ == nullptr || e.cdevice.which != controller_id_) return;
      sdl_.GameControllerClose(controller_);
      controller_ = nullptr;
      controller_id_ = -1;
      // A stick let go of springs back; so do the buttons.
      in.kind = InputEvent::Kind::joystick_move;
      stick_x_ = stick_y_ = 0;
      pending_.add(in);
      // Both buttons are released, whether or not they were down.
      for (std::uint8_t b = 1; b <= 2; ++b) {
        in.kind = InputEvent::Kind::joystick_button_up;
        in.button = b;
        pending_.add(in);
      }
      return;
    case SDL_CONTROLLERAXISMOTION: {
      if (controller_ == nullptr || e.caxis.which != controller_id_) return;
      const bool x_axis = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
      if (!x_axis && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
      // The axis becomes a percentage, truncated towards zero: 16384 gives 50, -32768 gives -100,
      // and anything from -327 to 327 gives 0, so slight drift sends nothing.
      const int v = std::clamp(e.caxis.value * 100 / 32767, -100, 100);
      // A reference, so the new value lands in the member; the event then carries both axes, the
      // unmoved one as last reported.
      int& held = x_axis ? stick_x_ : stick_y_;
      if (v == held) return;
      held = v;
      in.kind = InputEvent::Kind::joystick_move;
      in.x = stick_x_;
      in.y = stick_y_;
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (controller_ == nullptr || e.cbutton.which != controller_id_) return;
      if (e.cbutton.button != SDL_CONTROLLER_BUTTON_A &&
          e.cbutton.button != SDL_CONTROLLER_BUTTON_B) {
        return;
      }
      in.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Kind::joystick_button_down
                                                   : InputEvent::Kind::joystick_button_up;
      in.button = e.cbutton.button == SDL_CONTROLLER_BUTTON_A ? 1 : 2;
      break;
    default:
      return;
  }
  pending_.add(std::move(in));
}

void SdlWindow::handle_events() {
  // Repaint requests are gathered, so a burst of resize events costs one painting after the queue
  // is empty.
  bool repaint = false;
  SDL_Event e;
  while (window_ != nullptr && sdl_.PollEvent(&e)) {
    // The program is asked to quit (keys.h), and ended if it does not.
    if (asks_to_close(e)) {
      // SDL is down after this, so events still queued behind the close request are not read.
      shut();
      InputEvent quit;
      quit.kind = InputEvent::Kind::quit;
      pending_.add(quit);
      break;
    }
    repaint = repaint || needs_repaint(e);
    take_input(e);
  }
  if (repaint) present(machine_.vga());
}

// Holds the emulated program still by blocking in WaitEvent. The key that ends the pause is
// consumed here and does not reach the program.
void SdlWindow::pause(const VgaHardware& vga) {
  set_title(true);
  present(vga);
  SDL_Event e;
  while (window_ != nullptr && sdl_.WaitEvent(&e)) {
    if (asks_to_close(e)) {
      shut();
      return;
    }
    if (e.type == SDL_KEYDOWN) break;
    if (needs_repaint(e)) present(vga);
  }
  set_title(false);
}

void SdlWindow::mode_changing(const VgaHardware& vga) {
  if (window_ == nullptr) return;
  // The card is still in the old mode here, so the pause depends on the mode being left, not the
  // one coming.
  if (options_.pause && vga.mode() == kMode320x200x256) {
    pause(vga);
  } else {
    present(vga);
    handle_events();
  }
}

void SdlWindow::retrace_began(const VgaHardware& vga) {
  if (window_ == nullptr) return;
  // The finished frame is shown before input is read, so the pointer is mapped through the layout
  // just painted. window_ is tested only on entry, so a quit queued by handle_events() is still
  // fed below.
  present(vga);
  handle_events();
  // Fed one by one from what was taken: a key may end the run, or close this
  // window.
  for (const InputEvent& e : pending_.take()) machine_.feed(e);
}

void SdlWindow::run_ending(const VgaHardware& vga) {
  if (window_ == nullptr) return;
  // The pause may already have closed the window; shut() then finds nothing left to do.
  if (options_.pause && vga.mode() == kMode320x200x256) pause(vga);
  shut();
}

std::unique_ptr<Display> open_sdl_window(Machine& m, const WindowOptions& options,
                                         std::string& error) {
  return SdlWindow::open(m, options, error);
}

// Only registers the opener; SDL is not loaded until it is called.
void provide() {
  provide_window(open_sdl_window);
}

}  // namespace pc::window
