// The library's file routines, each returning what it returns in C++: 1 for
// success and 0 for failure (load_RSD the count of sprites). They print
// nothing and raise nothing for a bad file, as a C++ caller expects.
#include "python/src/files.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "formats/rsd.h"
#include "python/src/arguments.h"
#include "python/src/borrowed_bytes.h"
#include "python/src/pictures.h"
#include "python/src/sprites.h"
#include "rasterlib/rasterlib.h"

namespace py = pybind11;
using namespace py::literals;
using Path = std::filesystem::path;

namespace rasterkit_py {
namespace {

using SetCount = Ranged<"count", 0, 32767, std::int16_t>;

// The count an RSD file stores is 0-32767; a longer list, or a count the
// list does not hold, would be a set other than the one asked for.
std::int16_t save_set(SpriteListArg sprites, SetCount count, const PathArg& name) {
  // The argument's type already keeps count within 0-32767, so only the list's length is left to
  // compare: with 3 sprites, 0 to 3 pass and 5 is refused. Throwing here, before the library is
  // called, leaves a file of that name untouched.
  if (count > static_cast<py::ssize_t>(sprites.list.size())) {
    throw py::value_error("count is " + std::to_string(count) + " but the list holds " +
                          std::to_string(sprites.list.size()) + " sprites");
  }
  // The library wants an array, not a Python list. It is a named local because data() must stay
  // valid until save_RSD returns; it holds the whole list, of which count sprites are written.
  SpriteArray array(sprites);
  return rasterlib::save_RSD(array.data(), count, name.c_str());
}

}  // namespace

// The bodies pass the library's result on unchanged, so a bad file shows only as a 0, while an
// unusable argument raises before the library is reached. load_RSD and save_RSD are each bound
// twice, and pybind11 picks the form by the arguments given.
void bind_files(py::module_& m) {
  m.def(
      "load_CEL",
      [](InstanceArg<Sprite, "sprite", "a SPRITE"> given, const PathArg& name) {
        Sprite& sprite = given;
        // Must come before load_CEL, which fills sprite.s: a refusal after the load would come too
        // late to protect what the sprite held.
        sprite.require_unviewed("load into");
        return rasterlib::load_CEL(&sprite.s, name.c_str());
      },
      "sprite"_a, "name"_a,
      "Fills the empty sprite with the CEL file's picture (its palette is passed over). 1 on "
      "success, 0 on failure, as in C++; read_cel raises instead and keeps the palette.");
  m.def(
      "save_CEL",
      [](InstanceArg<const Sprite, "sprite", "a SPRITE"> sprite, const PathArg& name) {
        return rasterlib::save_CEL(&static_cast<const Sprite&>(sprite).s, name.c_str());
      },
      "sprite"_a, "name"_a,
      "Writes the sprite as a CEL file with the palette the DAC holds. 1 on success, 0 on "
      "failure.");
  m.def(
      "load_RSD",
      [](SpriteListArg sprites, const PathArg& name) {
        SpriteArray array(sprites);
        // The whole list is the capacity here; the next overload lets the caller give a smaller
        // one.
        return rasterlib::load_RSD(array.data(), array.size(), name.c_str());
      },
      "sprites"_a, "name"_a,
      "Fills the list's empty sprites from the RSD file and returns the file's count (0 on "
      "failure; a file holding more sprites than the list gives 0), as in C++; read_rsd returns "
      "a new list and raises instead.");
  m.def(
      "load_RSD",
      [](SpriteListArg sprites, Ranged<"capacity", 0, 32767, std::int16_t> capacity,
         const PathArg& name) {
        // The library knows the array's size only from the capacity it is told. With a list of 4
        // and a capacity of 10 it could fill sprites past the array's end.
        if (capacity > static_cast<py::ssize_t>(sprites.list.size())) {
          throw py::value_error("capacity is " + std::to_string(capacity) + " but the list holds " +
                                std::to_string(sprites.list.size()) + " sprites");
        }
        SpriteArray array(sprites);
        return rasterlib::load_RSD(array.data(), capacity, name.c_str());
      },
      "sprites"_a, "capacity"_a, "name"_a,
      "load_RSD filling at most the first capacity sprites of the list.");
  m.def(
      "save_RSD",
      [](SpriteListArg sprites, const PathArg& name) {
        // Tested on the full size, before the cast below narrows it to 16 bits: 32768 would turn
        // into -32768.
        if (sprites.list.size() > formats::rsd::kMaxRecords) {
          throw py::value_error("a list of " + std::to_string(sprites.list.size()) +
                                " sprites; an RSD set holds at most 32767");
        }
        return save_set(sprites, SetCount{static_cast<std::int16_t>(sprites.list.size())}, name);
      },
      "sprites"_a, "name"_a,
      "Writes the list's sprites as an RSD set. 1 on success, 0 on failure (a sprite with a "
      "size but no block is refused before the file is opened). A list of more than 32767 "
      "sprites, which the file's count cannot hold, is a ValueError.");
  // The same function as the form without a count ends in, so both go through one check of the
  // count.
  m.def("save_RSD", &save_set, "sprites"_a, "count"_a, "name"_a,
        "Writes sprites 0 to count - 1 of the list as an RSD set; count is 0 to the list's "
        "length (ValueError otherwise).");
  m.def(
      "PCX",
      [](const PathArg& name, py::object fb, py::object palette) {
        // Made before the palette is looked at and kept in a local, so that the frame is held
        // through whichever of the three calls below is made.
        FrameArg to(fb, true);
        // A null palette is how the library is told to send the picture's colours to the DAC.
        if (palette.is_none()) return rasterlib::PCX(name.c_str(), to.data(), nullptr);
        if (py::isinstance<Palette>(palette)) {
          // The levels are written straight into the Palette object's own bytes, so the caller
          // sees them without anything being copied back.
          return rasterlib::PCX(name.c_str(), to.data(), palette.cast<const Palette&>().data());
        }
        BorrowedBytes levels(palette, true, "palette");
        // The library is given a bare pointer and no length, so the size is settled first: a
        // buffer of 767 bytes would be written past its end.
        levels.require_size(kPaletteBytes, "palette");
        return rasterlib::PCX(name.c_str(), to.data(), levels.data());
      },
      "name"_a, "fb"_a, "palette"_a = py::none(),
      "Decodes a 320 x 200 x 256 PCX picture into fb. Its palette, in 6-bit levels, goes to the "
      "DAC when palette is None, else into palette. 1 on success, 0 on failure.");
  m.def(
      "load_PAL",
      [](py::object palette, const PathArg& name) {
        // The same two kinds of target as in PCX, but with no form for None: load_PAL is always
        // given a palette to fill, and the DAC is not involved.
        if (py::isinstance<Palette>(palette)) {
          return rasterlib::load_PAL(palette.cast<const Palette&>().data(), name.c_str());
        }
        BorrowedBytes levels(palette, true, "palette");
        // As in PCX, the size is checked before the library gets the pointer, and so before the
        // file is read.
        levels.require_size(kPaletteBytes, "palette");
        return rasterlib::load_PAL(levels.data(), name.c_str());
      },
      "palette"_a, "name"_a,
      "Reads a bare 768-byte palette file into palette. 1 on success, 0 on failure (palette "
      "unchanged).");
  m.def(
      "save_PAL",
      [](py::object palette, const PathArg& name) {
        // Saving only reads the levels, so one call to palette_arg replaces the two branches that
        // loading needs. The result is kept in a local so that data() stays valid while the file
        // is written.
        const PaletteBytes levels = palette_arg(palette);
        return rasterlib::save_PAL(levels.data(), name.c_str());
      },
      "palette"_a, "name"_a, "Writes the 768 bytes of palette. 1 on success, 0 on failure.");
}

}  // namespace rasterkit_py
