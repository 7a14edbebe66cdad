// The window and screenshot calls, over whatever the optional libraries have
// handed in, and the environment settings that ask for them.
#include "pc/devices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/make_folders.h"
#include "base/quote.h"
#include "pc/screenshot_recorder.h"

namespace pc {
namespace {

// Set before main by the libraries' registration (see provide_*.cpp).
WindowOpener window_opener = nullptr;
// Null means no library has registered. The initialisers are constants, in place before any
// dynamic initialisation runs, so they cannot overwrite a registration made from another file's
// static initialiser.
ScreenshotWriter screenshot_writer = nullptr;
SoundFileOpener sound_file_opener = nullptr;

void apply_sound_setting(Machine& m) {
  const char* path = std::getenv("PCEMU_SOUND");
  if (path == nullptr || *path == '\0') return;
  // Printed as it stands when no opener is registered, since nothing then receives it to change.
  std::string why = "this program was built without it";
  std::unique_ptr<SoundSink> sink;
  if (sound_file_opener != nullptr) sink = sound_file_opener(path, why);
  if (!sink) {
    std::fprintf(stderr, "pcemu: no sound file %s (%s); running on without it\n",
                 base::quote(path).c_str(), why.c_str());
    return;
  }
  m.attach_sound(std::move(sink));
}

}  // namespace

void provide_window(WindowOpener opener) {
  window_opener = opener;
}

void provide_screenshot_writer(ScreenshotWriter writer) {
  screenshot_writer = writer;
}

void provide_sound_file(SoundFileOpener opener) {
  sound_file_opener = opener;
}

bool open_window(Machine& m, const WindowOptions& options, std::string* error) {
  // The options are not applied to a window already open, and error is left untouched.
  if (m.window()) return true;
  std::string why;
  std::unique_ptr<Display> window;
  if (window_opener == nullptr) {
    why = "this program was built without the window";
  } else {
    window = window_opener(m, options, why);
  }
  if (!window) {
    if (error) *error = why;
    return false;
  }
  m.set_window(std::move(window));
  return true;
}

void close_window(Machine& m) {
  m.set_window(nullptr);
}

bool save_screenshot(const Machine& m, const char* path) {
  if (screenshot_writer == nullptr || path == nullptr) return false;
  // The picture holds its 320 x 200 pixels inline, about 64 KB, so it goes on the heap rather than
  // the stack.
  auto picture = std::make_unique<ScreenPicture>();
  capture_screen(m.vga(), *picture);
  std::string why;
  // Passing false lets an existing file be replaced. The reason for a failure is dropped here; the
  // caller gets only the bool.
  return screenshot_writer(path, *picture, false, why);
}

void apply_environment(Machine& m) {
  const char* display = std::getenv("PCEMU_DISPLAY");
  if (display && *display && std::strcmp(display, "headless") != 0) {
    WindowOptions options;
    // Also records that the value was recognised, so the next test need only compare with
    // "window": "window-pause" skips the message and opens, while "Window" matches neither and is
    // reported.
    options.pause = std::strcmp(display, "window-pause") == 0;
    std::string why;
    if (!options.pause && std::strcmp(display, "window") != 0) {
      std::fprintf(stderr,
                   "pcemu: PCEMU_DISPLAY=%s is none of headless, window, window-pause; "
                   "running headless\n",
                   base::quote(display).c_str());
    } else if (!open_window(m, options, &why)) {
      std::fprintf(stderr, "pcemu: no window (%s); running headless\n", why.c_str());
    }
  }

  // Handed over even when PCEMU_SCREENSHOTS is unset, because a script's screenshot line needs a
  // writer too.
  m.set_screenshot_writer(screenshot_writer);
  apply_sound_setting(m);
  const char* record = std::getenv("PCEMU_RECORD");
  if (record && *record) m.record_input(record);

  const char* script = std::getenv("PCEMU_INPUT");
  if (script && *script) {
    InputScript events;
    std::string why;
    if (!InputScript::load(script, events, why)) {
      // Leaves before the screenshot folder is looked at, so no recorder is attached; a window,
      // sound file or recording set up above stays with the machine.
      throw RunEnded(RunEndReason::bad_input_script,
                     "input script " + base::quote(script) + ": " + why);
    }
    m.play_script(std::move(events), script);
  }

  const char* directory = std::getenv("PCEMU_SCREENSHOTS");
  if (directory && *directory) {
    if (screenshot_writer == nullptr) {
      std::fprintf(stderr, "pcemu: no screenshots: this program was built without them\n");
      m.output_failed();
      return;
    }
    // Made one folder at a time, never through a link planted by another
    // user in a shared folder.
    base::Failure why;
    std::string component;
    if (!base::make_folders(directory, 0777, why, &component)) {
      // Only this refusal names the component as well, since the link may be a folder partway
      // along the path rather than its end.
      if (why.refusal == base::Refusal::kProtectedSymlink) {
        std::fprintf(stderr, "pcemu: no screenshots: %s cannot be made a folder: %s %s\n",
                     base::quote(directory).c_str(), base::quote(component).c_str(),
                     why.text().c_str());
      } else {
        std::fprintf(stderr, "pcemu: no screenshots: %s is not a folder and cannot be made one\n",
                     base::quote(directory).c_str());
      }
      m.output_failed();
      return;
    }
    // The callback holds a reference to m, so the recorder, which m takes over here, must not be
    // used after m is gone.
    m.attach_display(std::make_unique<ScreenshotRecorder>(directory, screenshot_writer,
                                                          [&m] { m.output_failed(); }));
  }
}

}  // namespace pc
