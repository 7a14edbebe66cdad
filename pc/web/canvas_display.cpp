// The page's side of the window: the picture handed over, time, and yielding.
#include "pc/web/canvas_display.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/input_queue.h"
#include "pc/mouse.h"
#include "pc/web/browser_keys.h"
#include "pc/web/page_sound.h"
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
      (int mode, const void* pixels, int pixel_bytes, const void* colours, int colour_bytes,
       const void* rgba, int width, int height),
      {
        if (Module["present"]) {
          Module["present"](mode, HEAPU8.subarray(pixels, pixels + pixel_bytes),
                            HEAPU8.subarray(colours, colours + colour_bytes),
                            HEAPU8.subarray(rgba, rgba + 4 * width * height), width, height);
        }
      });

// Only a program built with Asyncify can give the page its turn in a wait.
EM_JS(int, rasterkit_can_yield, (), { return typeof Asyncify == "undefined" ? 0 : 1; });

// The next event the page queued in Module.input: its kind (0 none, 1 key
// down, 2 key up, 3 pointer move, 4 button down, 5 button up), then the
// key's KeyboardEvent.code in `code`, the pointer's picture pixel in x and y,
// or the button (0 left, 1 middle, 2 right) in x.
EM_JS(int, rasterkit_next_input, (char* code, int code_size, int* x, int* y), {
  const queue = Module["input"];
  if (!queue || queue.length == 0) return 0;
  const e = queue.shift();
  const kinds = {key_down : 1, key_up : 2, mouse_move : 3, button_down : 4, button_up : 5};
  stringToUTF8(e.code || "", code, code_size);
  HEAP32[x >> 2] = e.kind == "mouse_move" ? e.x : [ "left", "middle", "right" ].indexOf(e.button);
  HEAP32[y >> 2] = e.y || 0;
  return kinds[e.kind] || -1;
});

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
  sound_ = &machine_.attach_sound(std::make_unique<PageSound>());
}

CanvasDisplay::~CanvasDisplay() {
  machine_.detach_sound(sound_);
  if (machine_.vga().retrace_clock() == &beam_) machine_.vga().set_retrace_clock(nullptr);
}

void CanvasDisplay::retrace_began(const VgaHardware& vga) {
  present(vga);
  // As closing the native window does: the program is asked to quit, and
  // ended kQuitGraceFrames later if it goes on (keys.h).
  if (rasterkit_closed() && !machine_.quit_requested()) {
    InputEvent quit;
    quit.kind = InputEvent::Kind::quit;
    machine_.feed(quit);
  }
  take_input();
}

// What the page received since the last retrace reaches the program now, as
// the native window's events do.
void CanvasDisplay::take_input() {
  InputQueue arrived;
  char code[32];
  int x = 0;
  int y = 0;
  for (int kind; (kind = rasterkit_next_input(code, sizeof code, &x, &y)) != 0;) {
    InputEvent in;
    switch (kind) {
      case 1:
      case 2:
        if (!pc_key_for(code, in.key)) continue;
        in.kind = kind == 1 ? InputEvent::Kind::key_down : InputEvent::Kind::key_up;
        break;
      case 3:
        in.kind = InputEvent::Kind::mouse_move;
        in.x = x;
        in.y = y;
        break;
      case 4:
      case 5: {
        const std::uint8_t bits[] = {kMouseLeft, kMouseMiddle, kMouseRight};
        if (x < 0 || x > 2) continue;
        in.kind = kind == 4 ? InputEvent::Kind::button_down : InputEvent::Kind::button_up;
        in.button = bits[x];
        break;
      }
      default:
        continue;
    }
    arrived.add(std::move(in));
  }
  // One by one: a key may end the run.
  for (const InputEvent& e : arrived.take()) machine_.feed(e);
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
    const window::PictureLayout layout = window::fit_picture(width, height);
    window::paint(*picture_, colours, layout, canvas_.data(), width, height, width);
    const MouseDriver& mouse = machine_.mouse();
    if (mouse.cursor_shown() && vga.mode() == kMode320x200x256) {
      const std::uint8_t black[4] = {0, 0, 0, 255};
      const std::uint8_t white[4] = {255, 255, 255, 255};
      std::uint32_t outline, fill;
      std::memcpy(&outline, black, sizeof outline);
      std::memcpy(&fill, white, sizeof fill);
      window::paint_cursor(layout, mouse.cursor_pixel_x(), mouse.cursor_pixel_y(), outline, fill,
                           canvas_.data(), width, height, width);
    }
  }
  rasterkit_present(picture_->mode, picture_->pixels.data(),
                    static_cast<int>(picture_->pixels.size()), picture_->colours.data(),
                    static_cast<int>(picture_->colours.size()), canvas_.data(), width, height);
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
