// The tools as functions, on pictures in memory or on files.
#include "python/src/tools.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/mode13h.h"
#include "base/quote.h"
#include "pc/video_bios.h"
#include "python/src/arguments.h"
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

// A tool's failure line as the exception a Python caller expects, its
// message the line the program prints and the reason it prints on standard
// error kept as a note; a file the system refused gives the errno's OSError.
[[noreturn]] void raise_tool_failure(const std::string& line, py::handle path,
                                     const std::string& reason) {
  if (line.rfind("Could not", 0) == 0) {
    raise_os_error(line, errno_of_reason(reason), path, reason, reason);
  }
  if (line.rfind("Not enough memory", 0) == 0) raise_memory_error(line);
  raise_value_error(line, reason);
}

// What the tool said on standard error about `name`, after its own and the
// file's names: "tiltbig: 'x.cel': No such file or directory" gives the last.
std::string reason_said(const std::string& said, const std::string& name) {
  std::string text = said;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const std::string file = ": " + base::quote(name) + ": ";
  const std::size_t at = text.find(file);
  return at == std::string::npos ? text : text.substr(at + file.size());
}

// Copying a Picture directly would share its palette bytes, since a Palette copies only its
// shared_ptr. A fresh Picture has a palette of its own, and set fills that one with the levels.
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
  // shear works in place, so it is given a copy and the caller's tile keeps its pixels.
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
      raise_tool_failure(out.text(), target, reason_said(err.text(), name));
    }
    return py::none();
  }
  const Picture& tile = instance_arg<Picture>(target, "target", "a path or a Picture");
  if (tile.width() != n || tile.height() != n) {
    throw py::value_error("Not a " + std::to_string(n) + " x " + std::to_string(n) +
                          " CEL file: the picture is " + std::to_string(tile.width()) + " x " +
                          std::to_string(tile.height()));
  }
  return py::cast(tilt_picture(tile));
}

// greyout: the program's run on a file, or for a picture the same result
// without the display: its pixels as they were (the program shows them and
// grabs them back unchanged) and palette entries 0-254 the grey the video
// BIOS sums, entry 255 kept. The screen, the DAC and the mode are left as
// they are, so that greying a picture in memory disturbs nothing on show.
py::object run_greyout(py::object target) {
  if (is_path(target)) {
    const std::string name = path_string(target);
    std::string reason;
    if (const char* failure = greyout::grey_cel(name.c_str(), reason)) {
      raise_tool_failure(failure, target, reason);
    }
    return py::none();
  }
  const Picture& picture = instance_arg<Picture>(target, "target", "a path or a Picture");
  require_levels(picture.palette().data());
  Picture grey = copy_of(picture);
  std::uint8_t* entry = grey.palette().data();
  for (unsigned k = 0; k + 1 < base::kPaletteEntries; ++k, entry += 3) {
    const std::uint8_t level = pc::grey_level(entry[0], entry[1], entry[2]);
    entry[0] = entry[1] = entry[2] = level;
  }
  return py::cast(std::move(grey));
}

}  // namespace

void bind_tools(py::module_& m) {
  m.def(
      "tilt",
      [](InstanceArg<const Picture, "tile", "a Picture"> tile) { return tilt_picture(tile); },
      "tile"_a,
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
        "Picture, returned with the same pixels and palette entries 0-254 the grey shades the "
        "video BIOS sums, min(63, (77 red + 151 green + 28 blue + 128) >> 8), as the program "
        "writes them; the screen, the DAC and the video mode are not touched. "
        "The program's line is the message: OSError for the "
        "file system, MemoryError for a refused block, ValueError for a bad file.");
}

}  // namespace rasterkit_py
