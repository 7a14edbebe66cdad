// The video mode, the DAC and the rest of the emulated PC that the library
// reaches: mode sets, palette loads and reads, the BIOS grey sum, screenshots.
#include "python/src/dac.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "pc/devices.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "python/src/arguments.h"
#include "python/src/borrowed_bytes.h"
#include "python/src/errors.h"
#include "python/src/pictures.h"
#include "python/src/sources.h"
#include "rasterlib/adapter.h"
#include "rasterlib/rasterlib.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {

// Packs the request into registers for the emulated video BIOS: AX selects the service, BX holds
// the first register and CX the count. Nothing is checked here, so a C++ caller must keep first +
// count within 256; Python's calls come through checked_sum_to_grey.
void sum_to_grey(std::uint16_t first, std::uint16_t count) {
  pc::Registers regs;
  regs.ax = 0x101B;
  regs.bx = first;
  regs.cx = count;
  rasterlib::adapter::video_bios(regs);
}

namespace {

using GreyCount = Ranged<"count", 0, 256, std::uint16_t>;

// Guards the range for Python's calls: first 200 with count 56 ends at register 255 and passes,
// while count 57 makes 257 and raises ValueError before the BIOS is called.
void checked_sum_to_grey(Register first, GreyCount count) {
  // The BIOS would wrap from register 255 to 0.
  if (first + count > 256) {
    throw py::value_error("first + count is at most 256, not " + std::to_string(first + count));
  }
  sum_to_grey(static_cast<std::uint16_t>(first.value), count);
}

}  // namespace

// mode, reset_machine and screenshot all work on the machine that pc::machine() returns, so a
// reset shows in the next screenshot: colour 0 throughout, with a DAC of zeros.
void bind_dac(py::module_& m) {
  m.def("on", &rasterlib::on, "Sets video mode 13h (320 x 200, 256 colours), clearing the screen.");
  m.def("off", &rasterlib::off, "Sets text mode 03h.");
  m.def(
      "mode", [] { return pc::machine().vga().mode(); },
      "The video mode the display adapter shows: 0x13 or 0x03.");
  m.def(
      "reset_machine", [] { pc::machine().reset(); },
      "Returns the emulated PC to power-on: text mode, display memory and DAC zero.");

  m.def(
      "rgb",
      [](Register index, Level red, Level green, Level blue) {
        rasterlib::rgb(index, red, green, blue);
      },
      "index"_a, "red"_a, "green"_a, "blue"_a,
      "Sets DAC register index to the levels red, green, blue (0-63) through the BIOS.");
  m.def(
      "pal_set",
      [](py::object palette) {
        const PaletteBytes levels = palette_arg(palette);
        rasterlib::pal_set(levels.data());
      },
      "palette"_a,
      "Loads all 256 DAC registers from palette (a Palette or 768 bytes) at the start of a "
      "vertical retrace.");
  m.def(
      "pal_get",
      [](py::object palette) -> py::object {
        // The registers are read into a local first, so a palette argument of the wrong kind or
        // size raises before any of its bytes change.
        PaletteBytes levels;
        rasterlib::pal_get(levels.data());
        if (palette.is_none()) return py::cast(Palette(levels.data()));
        if (py::isinstance<Palette>(palette)) {
          palette.cast<const Palette&>().set(levels.data());
        } else {
          // Asks for a writable buffer, so a bytes object is refused with TypeError. The buffer is
          // released when this block ends.
          BorrowedBytes to(palette, true, "palette");
          to.require_size(kPaletteBytes, "palette");
          std::memcpy(to.data(), levels.data(), kPaletteBytes);
        }
        return palette;
      },
      "palette"_a = py::none(),
      "Reads all 256 DAC registers: into palette (a Palette or a writable buffer of 768 bytes) "
      "when given, which is returned, or into a new Palette.");
  m.def("sum_to_grey", &checked_sum_to_grey, "first"_a = Register{0}, "count"_a = GreyCount{256},
        "Video BIOS service 101Bh: DAC registers first to first + count - 1 become the grey "
        "min(63, (77 red + 151 green + 28 blue + 128) >> 8) in all three levels.");

  m.def(
      "screenshot",
      [](py::object path) -> py::object {
        if (!path.is_none()) {
          const std::filesystem::path name = path_string(path);
          // Cleared so that a failure which sets no errno is not reported with the code of some
          // earlier call.
          errno = 0;
          if (!pc::save_screenshot(name.c_str())) {
            // Kept at once, since building the message may itself change errno.
            const int error = errno;
            raise_os_error(name.string() + ": the screenshot could not be written", error, path);
          }
          return py::none();
        }
        pc::ScreenPicture shown;
        pc::capture_screen(pc::machine().vga(), shown);
        Picture picture(rasterlib::kWidth, rasterlib::kHeight);
        // The Picture was just made 320 x 200, so it has room for the 64,000 bytes copied. The
        // palette is then read from the DAC itself, not from the captured screen.
        std::memcpy(picture.pixels(), shown.pixels.data(), rasterlib::kFrameBytes);
        picture.palette().set(pc::machine().vga().dac().data());
        return py::cast(std::move(picture));
      },
      "path"_a = py::none(),
      "What the screen shows now. With a path, written there as an indexed PNG whose palette is "
      "the DAC (a file already there is replaced whole or not at all); without, returned as a "
      "320 x 200 Picture with the DAC's palette (text mode shows as colour 0).");
}

}  // namespace rasterkit_py
