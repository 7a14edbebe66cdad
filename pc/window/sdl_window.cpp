// Opening, painting and closing the SDL window, and its events.
#include "pc/window/sdl_window.h"

#include <errno.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pc::window {
namespace {

bool asks_to_close(const SDL_Event& e) {
  return e.type == SDL_QUIT ||
         (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
}

bool needs_repaint(const SDL_Event& e) {
  return e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
}

// The largest whole scale that leaves a tenth of the desktop free.
int opening_scale() {
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 2;
  PictureLayout l = fit_picture(desktop.w * 9 / 10, desktop.h * 9 / 10);
  return l.scale;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(Machine& m, const WindowOptions& options,
                                           std::string& error) {
  // Ctrl-C should stop the program as usual, not become a window event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The picture is painted in software; the window's own framebuffer takes
  // it without bringing in an OpenGL driver and its threads.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  // With no display SDL falls back to drivers that show nothing; a window
  // there is only wanted when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    error = "no display to show it on";
    SDL_Quit();
    return nullptr;
  }
  const int k = opening_scale();
  SDL_Window* w = SDL_CreateWindow("PC display", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kScreenWidth * k, kAspectHeight * k,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (w == nullptr) {
    error = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w, kScreenWidth, kAspectHeight);
  std::unique_ptr<SdlWindow> self(new SdlWindow(m, options, w));
  self->present(m.vga());
  return self;
}

SdlWindow::SdlWindow(Machine& m, const WindowOptions& options, SDL_Window* window)
    : machine_(m),
      options_(options),
      window_(window),
      beam_(time_),
      picture_(std::make_unique<ScreenPicture>()) {
  set_title(false);
  machine_.vga().set_retrace_clock(&beam_);
}

SdlWindow::~SdlWindow() {
  shut();
}

void SdlWindow::shut() {
  if (machine_.vga().retrace_clock() == &beam_) machine_.vga().set_retrace_clock(nullptr);
  if (window_ == nullptr) return;
  SDL_FreeSurface(canvas_);
  canvas_ = nullptr;
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
}

void SdlWindow::set_title(bool paused) {
  std::string title = std::string(program_invocation_short_name) + " - PC display";
  if (paused) title += " - paused, press a key";
  SDL_SetWindowTitle(window_, title.c_str());
}

void SdlWindow::present(const VgaHardware& vga) {
  if (window_ == nullptr) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (canvas_ == nullptr || canvas_->w != surface->w || canvas_->h != surface->h) {
    SDL_FreeSurface(canvas_);
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
    if (canvas_ == nullptr) return;
  }
  capture_screen(vga, *picture_);
  std::array<std::uint32_t, 256> colours;
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* c = picture_->colours.data() + 3 * i;
    colours[i] = SDL_MapRGB(canvas_->format, c[0], c[1], c[2]);
  }
  layout_ = fit_picture(canvas_->w, canvas_->h);
  if (SDL_MUSTLOCK(canvas_)) SDL_LockSurface(canvas_);
  paint(*picture_, colours, layout_, static_cast<std::uint32_t*>(canvas_->pixels), canvas_->w,
        canvas_->h, canvas_->pitch / 4);
  if (SDL_MUSTLOCK(canvas_)) SDL_UnlockSurface(canvas_);
  SDL_BlitSurface(canvas_, nullptr, surface, nullptr);
  SDL_UpdateWindowSurface(window_);
}

void SdlWindow::handle_events() {
  bool repaint = false;
  SDL_Event e;
  while (window_ != nullptr && SDL_PollEvent(&e)) {
    if (asks_to_close(e)) {
      shut();
      std::exit(kWindowClosedStatus);
    }
    repaint = repaint || needs_repaint(e);
  }
  if (repaint) present(machine_.vga());
}

void SdlWindow::pause(const VgaHardware& vga) {
  set_title(true);
  present(vga);
  SDL_Event e;
  while (window_ != nullptr && SDL_WaitEvent(&e)) {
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
  if (options_.pause && vga.mode() == kMode320x200x256) {
    pause(vga);
  } else {
    present(vga);
    handle_events();
  }
}

void SdlWindow::retrace_began(const VgaHardware& vga) {
  if (window_ == nullptr) return;
  present(vga);
  handle_events();
}

void SdlWindow::run_ending(const VgaHardware& vga) {
  if (window_ == nullptr) return;
  if (options_.pause && vga.mode() == kMode320x200x256) pause(vga);
  shut();
}

std::unique_ptr<Display> open_sdl_window(Machine& m, const WindowOptions& options,
                                         std::string& error) {
  return SdlWindow::open(m, options, error);
}

void provide() {
  provide_window(open_sdl_window);
}

}  // namespace pc::window
