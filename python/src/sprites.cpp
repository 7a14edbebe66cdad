// SPRITE and the far heap its blocks come from.
#include "python/src/sprites.h"

#include <pybind11/pybind11.h>

#include <cstring>
#include <set>
#include <string>

#include "python/src/arguments.h"
#include "python/src/borrowed_bytes.h"
#include "python/src/frames.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {

// The count tested here is raised and lowered by SpritePixels, one for each exporter behind a
// memoryview. The verb passed in completes the message, so "free" gives "cannot free a sprite
// while its pixels are viewed". The Python error has to be set before error_already_set is thrown,
// since that exception picks up whatever error is pending.
void Sprite::require_unviewed(const char* what) const {
  if (views > 0) {
    PyErr_SetString(
        PyExc_BufferError,
        (std::string("cannot ") + what + " a sprite while its pixels are viewed").c_str());
    throw py::error_already_set();
  }
}

// Runs in two passes: the first checks every item's type and looks for repeats while all sprites
// are still in place, so a wrong item or a repeat is refused before anything has been moved.
SpriteArray::SpriteArray(const py::list& list) : list_(list) {
  // Holds object addresses, so only the same Python object counts as a repeat; two separate
  // sprites with equal pixels are both accepted.
  std::set<PyObject*> seen;
  std::size_t i = 0;
  for (py::handle item : list_) {
    const std::string what = "sprites[" + std::to_string(i++) + "]";
    instance_arg<Sprite>(item, what.c_str(), "a SPRITE");
    // Each would be moved out twice and back twice, the second time empty.
    if (!seen.insert(item.ptr()).second) {
      throw py::value_error(what +
                            " is a sprite already in the list; the library fills or "
                            "writes each sprite of an array once (copy() makes another)");
    }
  }
  for (py::handle item : list_) {
    Sprite& s = item.cast<Sprite&>();
    s.require_unviewed("hand over");
    sprites_.push_back(std::move(s.s));
  }
}

// Gives each SPRITE back by position: sprites_[i] came from list_[i]. list_ refers to the caller's
// own list rather than a copy of it, so the pairing relies on that list keeping its order and
// length while this object lives.
SpriteArray::~SpriteArray() {
  for (std::size_t i = 0; i < sprites_.size(); ++i) {
    list_[i].cast<Sprite&>().s = std::move(sprites_[i]);
  }
}

// Held to the largest 16-bit signed value, so 40000 sprites report 32767 instead of wrapping to a
// negative count. sprites_ still holds them all, and the destructor returns them all.
std::int16_t SpriteArray::size() const {
  return static_cast<std::int16_t>(sprites_.size() < 32767 ? sprites_.size() : 32767);
}

namespace {

// Both bytes of the size word are taken as unsigned before multiplying, so sides above 127 don't
// turn negative: WxH 0xC864 is 200 x 100, 20000 pixels. A side of 0 gives 0.
std::size_t pixel_count(const rasterlib::SPRITE& s) {
  return std::size_t{static_cast<std::uint8_t>(s.WxH >> 8)} * static_cast<std::uint8_t>(s.WxH);
}

// What sprite.pixels views: the block, kept from being released meanwhile.
class SpritePixels {
 public:
  // Holding the Python object keeps the Sprite alive as long as the view, even when the caller
  // drops its own reference. Copying is deleted because a copy would lower the count without
  // having raised it.
  explicit SpritePixels(py::object sprite) : sprite_(std::move(sprite)) { get().views++; }
  ~SpritePixels() { get().views--; }
  SpritePixels(const SpritePixels&) = delete;
  SpritePixels& operator=(const SpritePixels&) = delete;
  Sprite& get() const { return sprite_.cast<Sprite&>(); }

 private:
  py::object sprite_;
};

// Fills a new block with colour 0 (the library leaves it undefined), or with
// the given pixels.
void fill_block(Sprite& sprite, py::handle pixels) {
  // Taken from WxH, so the sprite must already have been allocated at its final size. It is 0 when
  // either side is 0, and then neither the fill nor the copy touches the block.
  const std::size_t n = pixel_count(sprite.s);
  if (pixels.is_none()) {
    if (n > 0) std::memset(sprite.s.spr, 0, n);
    return;
  }
  BorrowedBytes from(pixels, false, "pixels");
  // Both checks must pass before the copy below, which reads n bytes from the caller's buffer
  // without looking at its length.
  from.require_rows(sprite.s.get_height(), sprite.s.get_width(), "a pixel array of this sprite");
  from.require_size(n, "pixels of this size");
  if (n > 0) std::memcpy(sprite.s.spr, from.data(), n);
}

}  // namespace

void bind_sprites(py::module_& m) {
  py::class_<SpritePixels>(m, "_SpritePixels", py::buffer_protocol())
      .def_buffer([](SpritePixels& p) {
        // Describes the block as rows of w bytes, one byte per pixel: a 16 x 8 sprite has shape
        // (8, 16) and strides (16, 1).
        rasterlib::SPRITE& s = p.get().s;
        const py::ssize_t w = s.spr ? s.get_width() : 0;
        const py::ssize_t h = s.spr ? s.get_height() : 0;
        return py::buffer_info(s.spr, 1, py::format_descriptor<std::uint8_t>::format(), 2, {h, w},
                               {w, py::ssize_t{1}});
      });

  py::class_<Sprite>(m, "SPRITE", R"doc(
The library's sprite: a pixel block spr of width x height colour indices and
its size word WxH (width << 8 | height), each side 0-255.

SPRITE() is empty, as in C++. SPRITE(width, height, pixels=None) allocates a
block and fills it with the pixels given (width x height bytes) or colour 0.
pixels is a writable height x width memoryview of the block (None without
one); while any view of it is alive the sprite refuses allocate, free and
loads. Sprites are not copied by assignment; copy() makes a new block.)doc")
      .def(py::init<>())
      .def(py::init([](SpriteWidth width, SpriteHeight height, py::object pixels) {
             auto sprite = std::make_unique<Sprite>();
             // A refusal becomes MemoryError here, while the allocate method below reports the
             // same refusal by returning 0.
             if (!sprite->s.allocate(width, height)) {
               PyErr_SetString(PyExc_MemoryError, "the far heap refused the sprite's block");
               throw py::error_already_set();
             }
             fill_block(*sprite, pixels);
             return sprite;
           }),
           "width"_a, "height"_a, "pixels"_a = py::none())
      .def_property_readonly(
          "WxH", [](const Sprite& s) { return s.s.WxH; }, "The size word: width << 8 | height.")
      .def_property_readonly(
          "width", [](const Sprite& s) { return s.s.get_width(); }, "Pixels per row.")
      .def_property_readonly(
          "height", [](const Sprite& s) { return s.s.get_height(); }, "Number of rows.")
      .def_property_readonly(
          "has_block", [](const Sprite& s) { return s.s.spr != nullptr; },
          "True when the sprite holds a pixel block (spr is not null).")
      .def_property_readonly(
          "pixels",
          [](py::object self) -> py::object {
            if (self.cast<const Sprite&>().s.spr == nullptr) return py::none();
            // The memoryview keeps the SpritePixels object alive, and so does anything made from
            // that view. The sprite's count therefore falls only when the last of them is gone,
            // not when the first memoryview is dropped.
            return py::memoryview(py::cast(std::make_unique<SpritePixels>(self)));
          },
          "The block as a writable height x width memoryview, no copy; None without a block.")
      .def_property_readonly(
          "spr",
          [](py::object self) -> py::object {
            if (self.cast<const Sprite&>().s.spr == nullptr) return py::none();
            return py::memoryview(py::cast(std::make_unique<SpritePixels>(self)));
          },
          "The C++ member's name for pixels: the block, or None (a null spr).")
      .def(
          "get_width", [](const Sprite& s) { return s.s.get_width(); },
          "The width: the high byte of WxH.")
      .def(
          "get_height", [](const Sprite& s) { return s.s.get_height(); },
          "The height: the low byte of WxH.")
      .def(
          "allocate",
          [](Sprite& s, SpriteWidth width, SpriteHeight height) {
            // Checked before the library call because allocate changes WxH and spr, while a live
            // view keeps the shape and address it was given at the start.
            s.require_unviewed("allocate");
            const std::int16_t got = s.s.allocate(width, height);
            // Cleared only on success, since a refusal leaves a size in WxH but no block to write
            // to.
            if (got) std::memset(s.s.spr, 0, pixel_count(s.s));
            return got;
          },
          "width"_a, "height"_a,
          "Sets WxH, then obtains a block of width x height + 1 bytes (colour 0 here). 1 when a "
          "block was obtained, 0 when the far heap refused: the size is kept without a block. "
          "Never releases a block held (free first), as in C++.")
      .def(
          "free",
          [](Sprite& s) {
            s.require_unviewed("free");
            s.s.free();
          },
          "Releases the block; the sprite is empty afterwards.")
      .def(
          "block_put_sprite",
          [](const Sprite& s, Coordinate x, Coordinate y, py::object fb) {
            // The FrameArg temporary lasts until the end of the whole statement, so its pointer
            // stays good during the call. The three routines that draw into fb pass true;
            // get_sprite, which only reads it, passes false.
            s.s.block_put_sprite(x, y, FrameArg(fb, true).data());
          },
          "x"_a, "y"_a, "fb"_a, "put1 of the sprite at (x, y); nothing without a block.")
      .def(
          "cel_put_sprite",
          [](const Sprite& s, Coordinate x, Coordinate y, py::object fb) {
            s.s.cel_put_sprite(x, y, FrameArg(fb, true).data());
          },
          "x"_a, "y"_a, "fb"_a, "cel1 of the sprite at (x, y), colour 0 transparent.")
      .def(
          "inverse_put_sprite",
          [](const Sprite& s, Coordinate x, Coordinate y, py::object fb) {
            s.s.inverse_put_sprite(x, y, FrameArg(fb, true).data());
          },
          "x"_a, "y"_a, "fb"_a, "inv1 of the sprite at (x, y), each byte complemented.")
      .def(
          "get_sprite",
          [](Sprite& s, Coordinate x, Coordinate y, py::object fb) {
            // Allowed while views are alive, unlike allocate and free: the pixels change but the
            // block stays where it is, so existing views show the new contents.
            s.s.get_sprite(x, y, FrameArg(fb, false).data());
          },
          "x"_a, "y"_a, "fb"_a, "get1 of the sprite's rectangle at (x, y) into its block.")
      .def(
          "copy",
          [](const Sprite& s) {
            auto copy = std::make_unique<Sprite>();
            // A sprite can have a size without a block, as after a refused allocate. The copy
            // keeps that size word, so it still compares equal to its source.
            if (s.s.spr == nullptr) {
              copy->s.WxH = s.s.WxH;
              return copy;
            }
            if (!copy->s.allocate(static_cast<std::uint8_t>(s.s.get_width()),
                                  static_cast<std::uint8_t>(s.s.get_height()))) {
              PyErr_SetString(PyExc_MemoryError, "the far heap refused the sprite's block");
              throw py::error_already_set();
            }
            std::memcpy(copy->s.spr, s.s.spr, pixel_count(s.s));
            return copy;
          },
          "A sprite with a block of its own holding the same pixels.")
      .def(
          "tobytes",
          [](const Sprite& s) {
            // Tests spr before counting, because WxH may be non-zero without a block and the count
            // would then cover memory that isn't there.
            const std::size_t n = s.s.spr ? pixel_count(s.s) : 0;
            return py::bytes(reinterpret_cast<const char*>(s.s.spr), n);
          },
          "The block's width x height pixels, row by row (empty without a block).")
      .def(
          "__eq__",
          [](const Sprite& a, py::object other) -> py::object {
            // NotImplemented lets Python try the other operand and then fall back to identity, so
            // comparing a sprite with a number gives False rather than an error.
            if (!py::isinstance<Sprite>(other)) {
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            }
            const Sprite& b = other.cast<const Sprite&>();
            // The shape is compared as well as the bytes: 2 x 8 and 4 x 4 sprites both hold 16
            // pixels but are never equal. Two sprites without blocks are equal when their size
            // words match.
            if (a.s.WxH != b.s.WxH || (a.s.spr == nullptr) != (b.s.spr == nullptr)) {
              return py::bool_(false);
            }
            const std::size_t n = a.s.spr ? pixel_count(a.s) : 0;
            // The test for 0 comes first so that memcmp is not called with null pointers when
            // neither sprite has a block.
            return py::bool_(n == 0 || std::memcmp(a.s.spr, b.s.spr, n) == 0);
          },
          py::is_operator())
      .def("__repr__", [](const Sprite& s) {
        std::string text = "<rasterkit.SPRITE " + std::to_string(s.s.get_width()) + " x " +
                           std::to_string(s.s.get_height());
        if (s.s.spr == nullptr) text += ", no block";
        return text + ">";
      });
  // Equality depends on pixels that can change at any time, so a hash could not stay valid;
  // sprites are thus refused as dictionary keys and set members.
  m.attr("SPRITE").attr("__hash__") = py::none();

  py::module_ heap = m.def_submodule("far_heap", "Where sprite blocks come from.");
  // The limit belongs to the library's heap and not to one sprite. Once it is reached,
  // SPRITE(width, height) and copy() raise MemoryError and allocate() returns 0.
  heap.def("set_limit", &rasterlib::far_heap::set_limit, "bytes"_a,
           "Makes the heap refuse once that many bytes would be in use.");
  heap.def("remove_limit", &rasterlib::far_heap::remove_limit, "Removes the limit.");
  heap.def("bytes_in_use", &rasterlib::far_heap::bytes_in_use, "Bytes of blocks held.");
}

}  // namespace rasterkit_py
