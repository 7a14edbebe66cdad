// What an interactive program asks of the emulated PC: the retrace that
// paces it, the clock, the keyboard and the mouse driver, and input scripts
// to play, so that a Python program runs headless as a C++ one does.
#include "python/src/interaction.h"

#include <pybind11/pybind11.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/key_names.h"
#include "pc/machine.h"
#include "python/src/errors.h"
#include "python/src/sources.h"
#include "rasterlib/rasterlib.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {
namespace {

// A key by its input-script name ('left', 'a', 'esc', '0x48') or its make code.
pc::KeyCode key_arg(py::handle key) {
  pc::Key code = 0;
  // Python's bool is a kind of int, so True passes here as code 1.
  if (py::isinstance<py::int_>(key)) {
    const long value = key.cast<long>();
    // Tested while the value is still a long, before the cast to pc::Key: a code such as 10048h is
    // refused by name and not cut down to some other key.
    if (value < 0 || value > 0xFFFF) throw py::value_error("a key's code is 0-FFFFh");
    code = static_cast<pc::Key>(value);
  } else if (py::isinstance<py::str>(key)) {
    const std::string name = key.cast<std::string>();
    if (!pc::key_by_name(name, code)) {
      // Looked up only after the name has failed. An empty answer means that nothing came near,
      // and the message then ends without a suggestion.
      const std::string near = pc::nearest_key_name(name);
      throw py::value_error("no key is named \"" + name + "\"" +
                            (near.empty() ? "" : "; did you mean \"" + near + "\"?"));
    }
  } else {
    throw py::type_error("a key is named by a str ('left', 'a', 'esc') or given by its code");
  }
  return static_cast<pc::KeyCode>(code);
}

// play_script: a path's file, or a str holding the script itself.
void play_script(py::object script, py::object name) {
  // The script is parsed whole into this local and handed to the machine by the last line only.
  // Any error on the way throws first, so a bad script leaves the one now playing in place.
  pc::InputScript parsed;
  std::string error;
  std::string shown;
  if (py::isinstance<py::str>(script)) {
    const std::string text = script.cast<std::string>();
    // py::str() converts whatever was given, so a pathlib.Path serves as a name too.
    shown = name.is_none() ? "<script>" : py::str(name).cast<std::string>();
    if (!pc::InputScript::parse(text, parsed, error)) {
      std::string hint;
      // Asked only once parsing has failed, so a valid one-line script is never mistaken for a
      // file name. Text without a line break that names an existing file, such as 'demo.txt', was
      // most likely meant as a path, and the message says how to give one.
      if (text.find('\n') == std::string::npos && std::filesystem::exists(text))
        hint = " (a str is the script's text; give a file as a pathlib.Path)";
      throw py::value_error(shown + ": " + error + hint);
    }
  } else if (is_path(script)) {
    const std::string path = path_string(script);
    shown = name.is_none() ? path : py::str(name).cast<std::string>();
    if (!pc::InputScript::load(path.c_str(), parsed, error)) {
      // A file that cannot be read is the file system's; a bad line the script's.
      if (!std::filesystem::exists(path)) raise_os_error(shown + ": " + error, ENOENT, script);
      // Must follow the existence test, because opening a missing file fails as well and would be
      // reported as a matter of permission. A file that opens here was readable, which leaves its
      // contents as the cause.
      if (!std::ifstream(path)) raise_os_error(shown + ": " + error, EACCES, script);
      throw py::value_error(shown + ": " + error);
    }
  } else {
    throw py::type_error("a script is its text as a str, or a path (pathlib.Path, os.PathLike)");
  }
  pc::machine().play_script(std::move(parsed), shown);
}

// The machine works on regs in place, so the same four registers carry the request in and the
// answer out. With AX=3 the buttons come back in BX and the position in CX and DX; a CX of 320 is
// pixel column 160. All four are returned whatever the function, including those it left alone.
py::tuple int33(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) {
  pc::Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  pc::machine().int33(regs);
  return py::make_tuple(regs.ax, regs.bx, regs.cx, regs.dx);
}

}  // namespace

void bind_interaction(py::module_& m) {
  m.def("wait_retrace", &rasterlib::wait_retrace,
        "Waits for the start of the next vertical retrace, which paces a loop at 70 frames a "
        "second. Headless the emulated beam steps on at once; scripted input due at that frame "
        "arrives as it begins.");
  m.def(
      "frame", [] { return pc::machine().frame(); },
      "The retraces the program has seen begin: the frame input scripts count in.");
  // Rounding down makes the steps uneven: frame 1 starts at 14, frame 2 at 28 and frame 7 at
  // exactly 100.
  m.def(
      "milliseconds", [] { return pc::milliseconds(); },
      "The emulated clock in milliseconds: frame n starts at n * 1000 / 70, rounded down.");
  // The count is unsigned, so pybind11 refuses a negative ms with a TypeError before the body
  // runs.
  m.def(
      "delay", [](std::uint64_t ms) { pc::delay(ms); }, "ms"_a,
      "Waits until the emulated clock has moved on by at least ms milliseconds (headless, no "
      "real time passes).");
  // Takes any object and leaves the sorting to key_arg, so a misspelt name gets its own message
  // and not pybind11's general one about argument types.
  m.def(
      "key_held", [](py::object key) { return pc::key_held(key_arg(key)); }, "key"_a,
      "Whether the key is down: named as input scripts name it ('left', 'space', 'a', 'esc') "
      "or by its make code (0x148 for the grey Up key).");
  m.def("key_pressed", &pc::key_pressed,
        "Whether a key waits in the BIOS's buffer (interrupt 16h, AH=11h).");
  m.def(
      "read_key",
      [] {
        // One call takes one key out of the buffer, so both halves must come from this single
        // result; a second call for the scan code would take the next key. A loop that must not
        // wait asks key_pressed first.
        const pc::KeyPress k = pc::read_key();
        return py::make_tuple(k.ascii, k.scan);
      },
      "Takes the next key from the BIOS's buffer, waiting for one (interrupt 16h, AH=10h): "
      "(ascii, scan), ascii 0 for a function key and E0h for a grey key. When no input can come "
      "any more the run ends: RunEnded, reason 'input_ended'.");
  m.def("quit_requested", &pc::quit_requested,
        "Whether the program was asked to end (its window closed, a script's quit line); an Esc "
        "press and release come with the request.");
  // The zero defaults let a function that needs AX alone be called as int33(3).
  m.def("int33", &int33, "ax"_a, "bx"_a = 0, "cx"_a = 0, "dx"_a = 0,
        "The mouse driver's interrupt 33h with these registers, giving (ax, bx, cx, dx) after "
        "it: AX=0 reset, 1 show, 2 hide, 3 buttons and position (x in 0-639, twice the pixel), "
        "4 move, 5 and 6 presses and releases, 7 and 8 ranges, 0Bh motion.");
  m.def("play_script", &play_script, "script"_a, "name"_a = py::none(),
        "Plays an input script from the next frame on, replacing any other: script is the "
        "script's text as a str, or the path of a script file (pathlib.Path or os.PathLike). "
        "Lines as PCEMU_INPUT takes them: '10 key right', '+5 type hello', '40 screenshot "
        "shot.png', '60 quit'. ValueError names the line at fault; name is the script's name in "
        "messages.");
  // Lets a loop find out beforehand that nothing more will come. When this is False and no key is
  // buffered, read_key would end the run instead of returning.
  m.def(
      "input_can_arrive", [] { return pc::machine().input_can_arrive(); },
      "Whether a window is open or a script still has events to come.");
}

}  // namespace rasterkit_py
