// Palette and Picture, with the buffer protocol on both.
#include "python/src/pictures.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "base/colour.h"
#include "base/default_palette.h"
#include "python/src/arguments.h"
#include "python/src/borrowed_bytes.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {

// Gives Python its palettes and pictures and turns Python arguments into them. A palette argument
// goes through palette_arg, which reads a sequence item by item or a buffer whole, checks the
// levels and returns a copy; the Palette constructor and a picture's palette setter hand that copy
// to Palette::set. That method writes into the block the Palette already holds and does not swap
// the pointer, so every view and numpy array over those bytes sees the change. bind_pictures
// registers Palette before Picture, whose palette property returns one.
void Palette::set(const std::uint8_t* levels) const {
  std::memcpy(bytes_->data(), levels, kPaletteBytes);
}

namespace {

// The level comes as a long long so that the message can quote an int as it was given, -1 or 300
// included, before any narrowing to a byte.
[[noreturn]] void level_too_high(std::size_t entry, long long level) {
  throw py::value_error("palette entry " + std::to_string(entry) + " has a level of " +
                        std::to_string(level) + "; palette levels are 6-bit, 0-63");
}

// One level of entry `entry`, given as an int.
std::uint8_t level_of(py::handle item, std::size_t entry) {
  // A bool passes PyIndex_Check, being an int in Python, so it is refused by name; True would
  // otherwise become level 1. A float has no __index__ and is refused too.
  if (PyBool_Check(item.ptr()) || !PyIndex_Check(item.ptr())) {
    throw py::type_error("palette entry " + std::to_string(entry) + ": a level is an int, not " +
                         type_name(item));
  }
  // The widest limits are asked for so that -1 or 300 reaches the test below, whose message names
  // the palette entry.
  const long long level = ranged_int(item, "a level", std::numeric_limits<long long>::min(),
                                     std::numeric_limits<long long>::max());
  if (level < 0 || level > base::kHighestLevel) level_too_high(entry, level);
  return static_cast<std::uint8_t>(level);
}

// 256 (red, green, blue) triples, or 768 levels in a row.
PaletteBytes palette_from_sequence(py::handle source) {
  // Both forms flatten into this one list, red, green and blue in turn, so that a single loop
  // converts either.
  std::vector<py::handle> levels;
  std::vector<py::object> kept;  // the triples, held while their levels are read
  for (py::handle item : source) {
    if (PyIndex_Check(item.ptr())) {
      levels.push_back(item);
    } else if (py::isinstance<py::sequence>(item) && !py::isinstance<py::str>(item)) {
      kept.push_back(py::reinterpret_borrow<py::object>(item));
      for (py::handle level : item) levels.push_back(level);
    } else {
      throw py::type_error(
          "a palette is 256 (red, green, blue) triples or 768 levels, not a "
          "sequence holding " +
          type_name(item));
    }
  }
  // The number is tested before any level is converted: the loop below reads exactly 768 items,
  // and a shorter list would be read past its end.
  if (levels.size() != kPaletteBytes) {
    throw py::value_error("a palette is 256 (red, green, blue) triples or 768 levels, not " +
                          std::to_string(levels.size()) + " levels");
  }
  PaletteBytes bytes;
  // Dividing by 3 turns a level's place into its entry for the message: level 5 is the blue of
  // entry 1.
  for (std::size_t i = 0; i < kPaletteBytes; ++i) bytes[i] = level_of(levels[i], i / 3);
  return bytes;
}

// Any 768 bytes, checked for nothing but their number.
PaletteBytes bytes_768(py::handle object, const char* what) {
  PaletteBytes bytes;
  if (py::isinstance<Palette>(object)) {
    std::memcpy(bytes.data(), object.cast<const Palette&>().data(), kPaletteBytes);
    return bytes;
  }
  if (object.is_none())
    wrong_kind(what, "a Palette, 768 bytes or 256 (red, green, blue) triples", object);
  BorrowedBytes from(object, false, what);
  // The size must be settled before the copy, which reads 768 bytes whatever the buffer holds.
  from.require_size(kPaletteBytes, what);
  std::memcpy(bytes.data(), from.data(), kPaletteBytes);
  return bytes;
}

}  // namespace

// Finds the first level above 63 and divides its offset by 3 to name the entry: a 64 at byte 10 is
// reported as entry 3.
void require_levels(const std::uint8_t* levels) {
  const auto high = std::find_if(levels, levels + kPaletteBytes,
                                 [](std::uint8_t v) { return v > base::kHighestLevel; });
  if (high != levels + kPaletteBytes) level_too_high((high - levels) / 3, *high);
}

// An object with a buffer is read as bytes even when it is a sequence too, as bytes objects are;
// only a sequence without one, such as a list, is walked item by item. A str goes to bytes_768
// with everything else. The check at the end is the first one for levels from a buffer, since
// bytes_768 tests only their number.
PaletteBytes palette_arg(py::handle object, const char* what) {
  const PaletteBytes bytes = !PyObject_CheckBuffer(object.ptr()) &&
                                     py::isinstance<py::sequence>(object) &&
                                     !py::isinstance<py::str>(object)
                                 ? palette_from_sequence(object)
                                 : bytes_768(object, what);
  require_levels(bytes.data());
  return bytes;
}

// Marks each index seen, then walks the marks upwards, so the list is in order and without
// repeats: pixels 5, 0, 5 give "2 colours used: 0, 5". Up to 8 colours are listed; from 9 on only
// their number is given.
std::string colours_used(const std::uint8_t* pixels, std::size_t count) {
  std::array<bool, 256> used{};
  for (std::size_t i = 0; i < count; ++i) used[pixels[i]] = true;
  std::string list;
  int n = 0;
  for (int c = 0; c < 256; ++c) {
    if (!used[static_cast<std::size_t>(c)]) continue;
    if (n++ > 0) list += ", ";
    list += std::to_string(c);
  }
  if (n == 0) return "no pixels";
  const std::string head = n == 1 ? "1 colour used" : std::to_string(n) + " colours used";
  return n <= 8 ? head + ": " + list : head;
}

namespace {

// A palette's subscript: any int, so that one past the ends is an
// IndexError as for a list, and anything else the kit's TypeError.
using EntryNumber = Ranged<"a palette entry's number", std::numeric_limits<long long>::min(),
                           std::numeric_limits<long long>::max(), long long>;

std::size_t entry_index(long long k) {
  if (k < 0) k += 256;
  // Negative numbers count from the end: -1 becomes 255, while -257 becomes -1 and fails here with
  // 256. It has to be an IndexError, because a for loop over a class with __getitem__ but no
  // __iter__ ends on that exception.
  if (k < 0 || k >= 256) throw py::index_error("palette entries are numbered 0-255");
  return static_cast<std::size_t>(k);
}

bool same_palette(const Palette& a, const Palette& b) {
  return std::memcmp(a.data(), b.data(), kPaletteBytes) == 0;
}

// Returning NotImplemented from __eq__ lets Python ask the other operand and then fall back to
// identity, so comparing with a foreign type raises nothing here. The singleton is borrowed, so
// the wrapper takes a reference of its own.
py::object not_implemented() {
  return py::reinterpret_borrow<py::object>(Py_NotImplemented);
}

// The first entries and how many differ; the standard palette by name.
std::string palette_repr(const Palette& p) {
  const std::uint8_t* e = p.data();
  if (std::memcmp(e, base::kDefaultPalette.data(), kPaletteBytes) == 0)
    return "<rasterkit.Palette: the standard palette>";
  std::set<std::array<std::uint8_t, 3>> distinct;
  for (std::size_t k = 0; k < 256; ++k) distinct.insert({e[3 * k], e[3 * k + 1], e[3 * k + 2]});
  // One distinct colour means all 256 entries are alike, so entry 0 speaks for them.
  if (distinct.size() == 1) {
    return "<rasterkit.Palette: every entry (" + std::to_string(e[0]) + ", " +
           std::to_string(e[1]) + ", " + std::to_string(e[2]) + ")>";
  }
  std::string text = "<rasterkit.Palette";
  for (std::size_t k = 0; k < 4; ++k) {
    text += (k == 0 ? " " : ", ") + std::string("(") + std::to_string(e[3 * k]) + ", " +
            std::to_string(e[3 * k + 1]) + ", " + std::to_string(e[3 * k + 2]) + ")";
  }
  return text + ", ...: " + std::to_string(distinct.size()) + " colours in 256 entries>";
}

// Copying a Palette in C++ copies its shared_ptr and so shares the bytes. That is why the copy
// method builds a new Palette from data(), which allocates a block of its own.
void bind_palette(py::module_& m) {
  py::class_<Palette>(m, "Palette", py::buffer_protocol(), R"doc(
A palette: 256 entries of red, green and blue levels, entry k being DAC
register k. Levels are 6-bit, 0-63, as the DAC holds them: a higher one,
wherever a palette is made or changed, is a ValueError naming the entry, and
so is one put in through the buffer, when a writer is given the palette.

Palette() is all black; Palette(source) copies 768 bytes from any buffer, or
takes 256 (red, green, blue) triples or 768 levels from a sequence.
Palette.standard() is the palette a mode set loads. The buffer protocol
exposes the levels as a writable 256 x 3 array of unsigned bytes.)doc")
      .def(py::init<>())
      .def(
          py::init([](py::object source) { return Palette(palette_arg(source, "source").data()); }),
          "source"_a)
      .def_static(
          "standard", [] { return Palette(base::kDefaultPalette.data()); },
          "The standard mode-13h palette, which every mode set loads into the DAC.")
      .def_static(
          "from_8bit",
          [](py::object channels) {
            // palette_arg would refuse these bytes, as 8-bit channels run to 255; bytes_768 checks
            // only their number.
            const PaletteBytes c = bytes_768(channels, "channels");
            PaletteBytes levels;
            for (std::size_t i = 0; i < kPaletteBytes; ++i)
              levels[i] = base::level_from_channel(c[i]);
            return Palette(levels.data());
          },
          "channels"_a,
          "A palette from 768 bytes of 8-bit channels (a PNG's or Pillow's), each brought to the "
          "nearest 6-bit level.")
      .def(
          "to_8bit",
          [](const Palette& p) {
            // By the formula in the docstring, level 63 gives 252 | 3 = 255 and level 32 gives 128
            // | 2 = 130, so full brightness stays full.
            PaletteBytes c;
            for (std::size_t i = 0; i < kPaletteBytes; ++i)
              c[i] = base::channel_from_level(p.data()[i]);
            return py::bytes(reinterpret_cast<const char*>(c.data()), kPaletteBytes);
          },
          "The 768 levels as 8-bit channels, (level << 2) | (level >> 4), as PNGs show them.")
      .def_buffer([](Palette& p) {
        // The strides put channel c of entry k at byte 3 * k + c. The pointer stays good while the
        // Palette lives, because its block is written to but never replaced.
        return py::buffer_info(p.data(), 1, py::format_descriptor<std::uint8_t>::format(), 2,
                               {256, 3}, {3, 1});
      })
      .def("__len__", [](const Palette&) { return 256; })
      .def(
          "__getitem__",
          [](const Palette& p, EntryNumber k) {
            const std::uint8_t* e = p.data() + 3 * entry_index(k);
            return py::make_tuple(e[0], e[1], e[2]);
          },
          "k"_a)
      .def(
          "__setitem__",
          [](const Palette& p, EntryNumber k, py::object rgb) {
            std::uint8_t* e = p.data() + 3 * entry_index(k);
            // Worked out from the pointer, so an error in p[-1] names entry 255 and not -1.
            const std::size_t entry = (e - p.data()) / 3;
            if (!py::isinstance<py::sequence>(rgb) || py::isinstance<py::str>(rgb)) {
              wrong_kind("a palette entry", "(red, green, blue)", rgb);
            }
            const py::sequence s = rgb;
            if (s.size() != 3) throw py::value_error("a palette entry is (red, green, blue)");
            // The three levels are converted aside and copied together, so a bad blue leaves the
            // entry's red and green as they were.
            std::uint8_t levels[3];
            for (int i = 0; i < 3; ++i) levels[i] = level_of(s[i], entry);
            std::memcpy(e, levels, 3);
          },
          "k"_a, "rgb"_a)
      .def(
          "copy", [](const Palette& p) { return Palette(p.data()); }, "A copy of the palette.")
      .def(
          "tobytes",
          [](const Palette& p) {
            return py::bytes(reinterpret_cast<const char*>(p.data()), kPaletteBytes);
          },
          "The 768 levels.")
      .def("__bytes__",
           [](const Palette& p) {
             return py::bytes(reinterpret_cast<const char*>(p.data()), kPaletteBytes);
           })
      .def(
          "__eq__",
          [](const Palette& a, py::object b) -> py::object {
            if (!py::isinstance<Palette>(b)) return not_implemented();
            return py::bool_(same_palette(a, b.cast<const Palette&>()));
          },
          py::is_operator())
      .def("__repr__", &palette_repr);
  // Equality goes by contents that can change, so no hash could stay in step with it. None makes
  // hash() a TypeError and keeps palettes out of sets and dict keys.
  m.attr("Palette").attr("__hash__") = py::none();
}

using PictureSide = Ranged<"a picture's width or height", 0, 0xFFFFFFFF, unsigned>;
using PicturePlace = Ranged<"a place in a picture", 0, 0xFFFFFFFF, unsigned>;

std::string size_text(unsigned width, unsigned height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

void bind_picture(py::module_& m) {
  py::class_<Picture>(m, "Picture", py::buffer_protocol(), R"doc(
A picture: width x height colour indices, top row first, and its Palette.

Picture(width, height, pixels=None, palette=None) makes one of colour 0 with
a black palette, or copies width x height bytes and a palette from buffers.
Up to 65535 x 65535 pixels, as a CEL file holds. The buffer protocol exposes
the pixels as a writable height x width array of unsigned bytes, so
numpy.asarray(picture) views them without a copy; picture.palette is a
view of the picture's own palette.)doc")
      .def(py::init(
               [](PictureSide width, PictureSide height, py::object pixels, py::object palette) {
                 // PictureSide lets through anything up to 0xFFFFFFFF, so the CEL limit is tested
                 // here, before the constructor allocates width x height bytes.
                 if (width > 65535 || height > 65535) {
                   throw py::value_error("a " + size_text(width, height) +
                                         " picture; a CEL file holds at most 65535 x 65535 pixels");
                 }
                 Picture p(width, height);
                 if (!pixels.is_none()) {
                   BorrowedBytes from(pixels, false, "pixels");
                   from.require_rows(height, width, "a pixel array of this picture");
                   from.require_size(p.pixel_count(), "pixels of this size");
                   // A picture with a side of 0 has an empty vector, whose data() may be null, and
                   // memcpy must not be given null even for 0 bytes.
                   if (p.pixel_count() > 0) std::memcpy(p.pixels(), from.data(), p.pixel_count());
                 }
                 if (!palette.is_none()) p.palette().set(palette_arg(palette).data());
                 return p;
               }),
           "width"_a, "height"_a, "pixels"_a = py::none(), "palette"_a = py::none())
      .def_buffer([](Picture& p) {
        // Row r, column c is byte r * width + c. The pixels property comes through here as well,
        // and its memoryview keeps the Picture object alive.
        return py::buffer_info(p.pixels(), 1, py::format_descriptor<std::uint8_t>::format(), 2,
                               {p.height(), p.width()}, {p.width(), 1u});
      })
      .def_property_readonly("width", &Picture::width, "Pixels per row.")
      .def_property_readonly("height", &Picture::height, "Number of rows.")
      .def_property_readonly(
          "pixels", [](py::object self) { return py::memoryview(self); },
          "The pixels as a writable height x width memoryview, no copy.")
      .def_property(
          "palette", [](const Picture& p) { return p.palette(); },
          [](const Picture& p, py::object palette) {
            // The levels are copied into the picture's own block, so a view taken earlier through
            // picture.palette shows them at once. The getter's Palette shares that block, and
            // keeps it alive even after the picture is gone. A const Picture can be changed this
            // way because the constness does not reach through the shared pointer.
            p.palette().set(palette_arg(palette).data());
          },
          "The picture's Palette (a view: changes to it change the picture); assigning copies "
          "768 bytes in.")
      .def(
          "copy",
          [](const Picture& p) {
            // Picture's own C++ copy would share the palette block with the original; building a
            // new picture and setting its levels keeps the two apart.
            Picture copy(p.width(), p.height());
            if (p.pixel_count() > 0) std::memcpy(copy.pixels(), p.pixels(), p.pixel_count());
            copy.palette().set(p.palette().data());
            return copy;
          },
          "A copy with pixels and palette of its own.")
      .def(
          "cut",
          [](const Picture& p, PicturePlace x, PicturePlace y, PictureSide width,
             PictureSide height) {
            // The sums are made in size_t because two unsigned values could wrap to a small number
            // and pass. In a picture 10 wide, x = 6 with width 4 just fits, as 10 is not above 10;
            // x = 7 does not.
            if (std::size_t{x} + width > p.width() || std::size_t{y} + height > p.height()) {
              throw py::value_error("the " + size_text(width, height) + " rectangle at (" +
                                    std::to_string(x) + ", " + std::to_string(y) +
                                    ") does not lie inside the " +
                                    size_text(p.width(), p.height()) + " picture");
            }
            Picture part(width, height);
            for (unsigned row = 0; row < height; ++row) {
              // The two pictures have different row lengths, so each row is copied on its own.
              // Cutting 4 wide at (6, 2) from a picture 10 wide, row 1 goes from byte 3 * 10 + 6 =
              // 36 to byte 4.
              std::memcpy(part.pixels() + std::size_t{row} * width,
                          p.pixels() + (std::size_t{y} + row) * p.width() + x, width);
            }
            part.palette().set(p.palette().data());
            return part;
          },
          "x"_a, "y"_a, "width"_a, "height"_a,
          "The width x height rectangle whose top-left pixel is (x, y), as a new picture with "
          "a copy of the palette. The rectangle must lie inside the picture.")
      .def(
          "tobytes",
          [](const Picture& p) {
            return py::bytes(reinterpret_cast<const char*>(p.pixels()), p.pixel_count());
          },
          "The pixels, row by row.")
      .def(
          "__eq__",
          [](const Picture& a, py::object other) -> py::object {
            if (!py::isinstance<Picture>(other)) return not_implemented();
            const Picture& b = other.cast<const Picture&>();
            // The sides are compared first, so memcmp reads the same number of bytes from both,
            // and 2 x 8 differs from 4 x 4 even with equal bytes. Equal pixels under different
            // palettes are unequal pictures.
            return py::bool_(a.width() == b.width() && a.height() == b.height() &&
                             (a.pixel_count() == 0 ||
                              std::memcmp(a.pixels(), b.pixels(), a.pixel_count()) == 0) &&
                             same_palette(a.palette(), b.palette()));
          },
          py::is_operator())
      .def("__repr__", [](const Picture& p) {
        return "<rasterkit.Picture " + size_text(p.width(), p.height()) + ", " +
               colours_used(p.pixels(), p.pixel_count()) + ">";
      });
  m.attr("Picture").attr("__hash__") = py::none();
}

}  // namespace

void bind_pictures(py::module_& m) {
  bind_palette(m);
  bind_picture(m);
}

}  // namespace rasterkit_py
