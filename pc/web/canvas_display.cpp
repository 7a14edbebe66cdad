// The page's side of the window: the picture handed over, time, and yielding.
#include "pc/web/canvas_display.h"

#include <emscripten.h>

#include <cstdlib>

// The page may show no canvas at all (a script running a tool): then nothing
// is painted.
EM_JS(void, rasterkit_present, (int mode, const void* pixels, const void* colours), {
  if (Module["present"]) {
    Module["present"](mode, HEAPU8.subarray(pixels, pixels + 64000),
                      HEAPU8.subarray(colours, colours + 768));
  }
});

// Only a program built with Asyncify can give the page its turn in a wait.
EM_JS(int, rasterkit_can_yield, (), { return typeof Asyncify == "undefined" ? 0 : 1; });

// The page closes the window by setting Module.closed (its stop button).
EM_JS(int, rasterkit_closed, (), { return Module["closed"] ? 1 : 0; });

namespace pc::web {

std::uint64_t BrowserTime::now_ns() {
  return static_cast<std::uint64_t>(emscripten_get_now() * 1e6);
}

void BrowserTime::sleep_ns(std::uint64_t ns) {
  emscripten_sleep(static_cast<unsigned>(ns / 1'000'000));
}

CanvasDisplay::CanvasDisplay(Machine& m)
    : machine_(m),
      beam_(time_),
      picture_(std::make_unique<ScreenPicture>()),
      real_time_(rasterkit_can_yield() != 0) {
  if (real_time_) machine_.vga().set_retrace_clock(&beam_);
}

CanvasDisplay::~CanvasDisplay() {
  if (machine_.vga().retrace_clock() == &beam_) machine_.vga().set_retrace_clock(nullptr);
}

void CanvasDisplay::retrace_began(const VgaHardware& vga) {
  present(vga);
  // As closing the native window does: the run ends at once.
  if (rasterkit_closed()) std::exit(kWindowClosedStatus);
}

void CanvasDisplay::present(const VgaHardware& vga) {
  capture_screen(vga, *picture_);
  rasterkit_present(picture_->mode, picture_->pixels.data(), picture_->colours.data());
}

void CanvasDisplay::run_ending(const VgaHardware& vga) {
  present(vga);
}

std::unique_ptr<Display> open_canvas(Machine& m, const WindowOptions& /*options*/,
                                     std::string& /*error*/) {
  return std::make_unique<CanvasDisplay>(m);
}

void provide() {
  provide_window(open_canvas);
}

}  // namespace pc::web
