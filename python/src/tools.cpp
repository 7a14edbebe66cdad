// The tools as functions, on pictures in memory or on files.
#include "python/src/tools.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "python/src/captured_output.h"
#include "python/src/errors.h"
#include "python/src/pictures.h"
#include "python/src/sources.h"
#include "rasterlib/rasterlib.h"
#include "tools/greyout/grey_cel.h"
#include "tools/tilt/tilt.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {
namespace {

// A tool's failure line as the exception a Python caller expects.
[[noreturn]] void raise_tool_failure(const std::string& line, py::handle path) {
  if (line.rfind("Could not", 0) == 0) raise_os_error(line, 0, path);
  if (line.rfind("Not enough memory", 0) == 0) raise_memory_error(line);
  throw py::value_error(line);
}

Picture copy_of(const Picture& p) {
  Picture copy(p.width(), p.height());
  if (p.pixel_count() > 0) std::memcpy(copy.pixels(), p.pixels(), p.pixel_count());
  copy.palette().set(p.palette().data());
  return copy;
}

Picture tilt_picture(const Picture& tile) {
  if (tile.width() != tile.height()) {
    throw py::value_error("a " + std::to_string(tile.width()) + " x " +
                          std::to_string(tile.height()) +
                          " picture; the shear takes a square tile");
  }
  Picture sheared = copy_of(tile);
  if (sheared.pixel_count() > 0) tilt::shear(sheared.pixels(), sheared.width());
  return sheared;
}

// tiltbig and tiltsmall: the program's run on a file, or the same check and
// shear on a picture.
py::object run_tilt_tool(std::size_t n, py::object target) {
  if (is_path(target)) {
    const std::string name = path_string(target);
    const char* args[] = {name.c_str()};
    CapturedOutput out;
    CapturedOutput err;
    if (tilt::run_tilt(n, args, out.stream(), err.stream()) != 0) {
      raise_tool_failure(out.text(), target);
    }
    return py::none();
  }
  const Picture& tile = target.cast<const Picture&>();
  if (tile.width() != n || tile.height() != n) {
    throw py::value_error("Not a " + std::to_string(n) + " x " + std::to_string(n) +
                          " CEL file: the picture is " + std::to_string(tile.width()) + " x " +
                          std::to_string(tile.height()));
  }
  return py::cast(tilt_picture(tile));
}

// Turns the display back to text mode however a greying ends.
struct TextModeAtEnd {
  TextModeAtEnd() = default;
  TextModeAtEnd(const TextModeAtEnd&) = delete;
  TextModeAtEnd& operator=(const TextModeAtEnd&) = delete;
  ~TextModeAtEnd() { rasterlib::off(); }
};

// greyout: the program's run on a file, or the same road through the
// display for a picture, which comes back with the DAC's grey palette.
py::object run_greyout(py::object target) {
  if (is_path(target)) {
    const std::string name = path_string(target);
    if (const char* failure = greyout::grey_cel(name.c_str())) raise_tool_failure(failure, target);
    return py::none();
  }
  const Picture& picture = target.cast<const Picture&>();
  rasterlib::on();
  TextModeAtEnd text_mode;
  Picture grey(picture.width(), picture.height());
  if (!greyout::fits_screen(picture.width(), picture.height())) {
    // As the program does: the palette alone through the DAC, pixels kept.
    greyout::grey_on_dac(picture.palette().data(), grey.palette().data());
    if (grey.pixel_count() > 0) std::memcpy(grey.pixels(), picture.pixels(), grey.pixel_count());
    return py::cast(std::move(grey));
  }
  rasterlib::SPRITE x;
  if (!x.allocate(static_cast<std::uint8_t>(picture.width()),
                  static_cast<std::uint8_t>(picture.height()))) {
    raise_memory_error("Not enough memory for the picture");
  }
  if (picture.pixel_count() > 0) std::memcpy(x.spr, picture.pixels(), picture.pixel_count());
  greyout::grey_on_screen(x, picture.palette().data(), grey.palette().data());
  if (grey.pixel_count() > 0) std::memcpy(grey.pixels(), x.spr, grey.pixel_count());
  return py::cast(std::move(grey));
}

}  // namespace

void bind_tools(py::module_& m) {
  m.def("tilt", &tilt_picture, "tile"_a,
        "The row-wrap shear of a square picture, as a new picture: row i is rotated right by i "
        "pixels, the pixels leaving the right edge coming back at the left.");
  m.def(
      "tiltbig", [](py::object target) { return run_tilt_tool(tilt::kBigTile, target); },
      "target"_a,
      "The tiltbig program on target: a path, whose 128 x 128 CEL file is replaced by the "
      "sheared tile exactly as the program replaces it (returns None), or a 128 x 128 Picture, "
      "returned sheared. The program's line is the message: OSError for 'Could not open file' "
      "and 'Could not write to file', ValueError for a file that is not a 128 x 128 CEL.");
  m.def(
      "tiltsmall", [](py::object target) { return run_tilt_tool(tilt::kSmallTile, target); },
      "target"_a, "tiltbig for 32 x 32 tiles: the tiltsmall program.");
  m.def("greyout", &run_greyout, "target"_a,
        "The greyout program on target: a path, whose CEL file is replaced with its palette "
        "entries 0-254 turned grey exactly as the program replaces it (returns None), or a "
        "Picture, returned with the grey palette. Both go through the emulated display as the "
        "program does: mode 13h, the picture shown, the BIOS grey sum, the DAC read back, text "
        "mode 3; a picture wider than 255 or taller than 200 has only its palette put on the "
        "DAC and keeps its pixels. The program's line is the message: OSError for the "
        "file system, MemoryError for a refused block, ValueError for a bad file.");
}

}  // namespace rasterkit_py
