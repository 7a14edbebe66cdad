// The page's side of the window: the picture handed over, time, and yielding.
#include "pc/web/canvas_display.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "pc/window/picture_layout.h"

// The size of the page's canvas; none (0 x 0) when the page shows no canvas
// (a script running a tool).
EM_JS(void, rasterkit_canvas_size, (int* width, int* height), {
  const size = Module["canvasSize"] ? Module["canvasSize"]() : [ 0, 0 ];
  HEAP32[width >> 2] = size[0];
  HEAP32[height >> 2] = size[1];
});

// The picture, painted for the canvas (RGBA bytes, width x height), and as
// the card holds it, for a page that paints it again later.
EM_JS(void, rasterkit_present,
      (int mode, const void* pixels, const void* colours, const void* rgba, int width, int height),
      {
        if (Module["present"]) {
          Module["present"](mode, HEAPU8.subarray(pixels, pixels + 64000),
                            HEAPU8.subarray(colours, colours + 768),
                            HEAPU8.subarray(rgba, rgba + 4 * width * height), width, height);
        }
      });

// Only a program built with Asyncify can give the page its turn in a wait.
EM_JS(int, rasterkit_can_yield, (), { return typeof Asyncify == "undefined" ? 0 : 1; });

// The page closes the window by setting Module.closed (its stop button).
EM_JS(int, rasterkit_closed, (), { return Module["closed"] ? 1 : 0; });

namespace pc::web {

namespace {

std::uint64_t browser_ns() {
  return static_cast<std::uint64_t>(emscripten_get_now() * 1e6);
}

// A lag larger than this is given up rather than made good.
constexpr std::uint64_t kLargestLagNs = 100'000'000;

}  // namespace

std::uint64_t BrowserTime::now_ns() {
  return browser_ns() - lag_ns_;
}

void BrowserTime::sleep_ns(std::uint64_t ns) {
  const std::uint64_t until = now_ns() + ns;
  // In whole milliseconds, rounded up, less the lag to be made good.
  const std::uint64_t wait = ns > lag_ns_ ? ns - lag_ns_ : 0;
  emscripten_sleep(static_cast<unsigned>((wait + 999'999) / 1'000'000));
  const std::uint64_t woke = browser_ns();
  lag_ns_ = woke > until ? woke - until : 0;
  if (lag_ns_ > kLargestLagNs) lag_ns_ = 0;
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
  int width = 0;
  int height = 0;
  rasterkit_canvas_size(&width, &height);
  width = std::max(width, 0);
  height = std::max(height, 0);
  canvas_.resize(static_cast<std::size_t>(width) * height);
  if (!canvas_.empty()) {
    // The window's own painting, into the bytes of an ImageData: R, G, B, A.
    std::array<std::uint32_t, 256> colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const std::uint8_t* c = picture_->colours.data() + 3 * i;
      const std::uint8_t rgba[4] = {c[0], c[1], c[2], 255};
      std::memcpy(&colours[i], rgba, sizeof rgba);
    }
    window::paint(*picture_, colours, window::fit_picture(width, height), canvas_.data(), width,
                  height, width);
  }
  rasterkit_present(picture_->mode, picture_->pixels.data(), picture_->colours.data(),
                    canvas_.data(), width, height);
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
