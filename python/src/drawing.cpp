// Drawing on pictures of any size: the game layer's surfaces
// (rasterlib/game.h) over a Picture's pixels or a FrameBuffer's, as methods
// of both. Rows count as whole values on every edge, so a picture of any
// size clips as the frame buffer clips its columns. The library's text on a
// frame buffer is here too, with the routines' own contract.
#include "python/src/drawing.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <string>
#include <vector>

#include "python/src/borrowed_bytes.h"
#include "python/src/frames.h"
#include "python/src/pictures.h"
#include "python/src/sprites.h"
#include "rasterlib/game.h"
#include "rasterlib/rasterlib.h"

namespace py = pybind11;
using namespace py::literals;
namespace game = rasterlib::game;

namespace rasterkit_py {

// The surface refers to the object's own pixels and holds no copy, so drawing through it changes
// the Picture or FrameBuffer itself. It keeps nothing alive: the caller must hold the object for
// as long as the surface is in use, as the bound methods here do by taking self and source as
// Python objects.
game::Surface surface_of(py::handle object) {
  if (py::isinstance<Picture>(object)) {
    Picture& p = object.cast<Picture&>();
    // The last value is the step from one row to the next. It equals the width because a picture's
    // rows lie end to end: in a picture 10 wide, pixel (3, 2) is at 2 * 10 + 3 = 23.
    return {p.pixels(), static_cast<int>(p.width()), static_cast<int>(p.height()),
            static_cast<std::ptrdiff_t>(p.width())};
  }
  if (py::isinstance<FrameBuffer>(object)) {
    return game::Surface::frame(object.cast<FrameBuffer&>().data());
  }
  throw py::type_error("a Picture or a FrameBuffer to draw on, not " +
                       py::str(py::type::of(object).attr("__name__")).cast<std::string>());
}

namespace {

using i16 = std::int16_t;

// Hands the checked colour back, so that the check can stand inside a drawing call's arguments and
// a refused colour stops the call before a pixel changes. what names the argument in the message:
// colour_arg(256, "paper") says "paper 256; colours are 0-255".
int colour_arg(int colour, const char* what = "colour") {
  if (colour < 0 || colour > 255) {
    throw py::value_error(std::string(what) + " " + std::to_string(colour) + "; colours are 0-255");
  }
  return colour;
}

// Work on this many pixels or more is done with the interpreter's lock
// released, so that other threads run meanwhile; smaller work costs less
// than the release.
constexpr long long kUnlockedPixels = 1 << 16;

// draw may run without the interpreter's lock, so it must touch no Python object: callers turn
// their arguments into surfaces, numbers and flags first. A 320 x 200 surface (64000 pixels) stays
// under the limit and keeps the lock; 256 x 256 (65536) reaches it and releases. The release is
// scoped, so the lock is taken back even when draw throws.
template <typename F>
void drawing(long long pixels, F&& draw) {
  if (pixels >= kUnlockedPixels) {
    py::gil_scoped_release released;
    draw();
  } else {
    draw();
  }
}

// The width is widened before the multiplication, since the product of two ints can overflow:
// 50000 x 50000 is 2,500,000,000, more than a 32-bit int holds.
long long area(const game::Surface& s) {
  return static_cast<long long>(s.width) * s.height;
}

// The bytes of a string as the 8 x 8 font's characters: bytes as they are,
// a str in code page 437, the PC's character set.
std::string characters(py::handle s) {
  std::string bytes;
  if (py::isinstance<py::bytes>(s) || py::isinstance<py::bytearray>(s)) {
    bytes = py::bytes(py::reinterpret_borrow<py::object>(s)).cast<std::string>();
  } else if (py::isinstance<py::str>(s)) {
    try {
      bytes = s.attr("encode")("cp437").cast<std::string>();
    } catch (py::error_already_set& e) {
      // Only a character that code page 437 lacks becomes the ValueError below; another error
      // raised by encode goes on to the caller as it is.
      if (!e.matches(PyExc_UnicodeEncodeError)) throw;
      // The Python exception carries the whole string and the index of the first character
      // refused, so the message can show that character alone: for "5 €" start is 2 and the
      // message names '€'.
      const py::object refused = e.value().attr("object")[e.value().attr("start")];
      throw py::value_error("the text holds " + py::repr(refused).cast<std::string>() +
                            ", which the PC's character set (code page 437) has not");
    }
  } else {
    throw py::type_error("the text is a str or bytes");
  }
  // The callers pass the text on as a C string, so without this check b"AB\0CD" would be drawn as
  // AB and the rest dropped without a word.
  if (bytes.find('\0') != std::string::npos)
    throw py::value_error("the text holds a NUL character, which ends a string in the library");
  return bytes;
}

// A block to put: a SPRITE's or a Picture's pixels.
struct Block {
  // Borrowed from the sprite or picture, or from the copy that put makes; a Block frees nothing.
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  // A sprite's block may be freed by another thread's call: it is put with
  // the interpreter's lock held. A picture's pixels last as long as it does.
  bool may_go = false;
};

Block block_of(py::handle source) {
  if (py::isinstance<Sprite>(source)) {
    const rasterlib::SPRITE& s = source.cast<const Sprite&>().s;
    // The final true is may_go, which makes put keep the interpreter's lock however large the
    // target is.
    return {s.spr, s.get_width(), s.get_height(), true};
  }
  if (py::isinstance<Picture>(source)) {
    const Picture& p = source.cast<const Picture&>();
    return {p.pixels(), static_cast<int>(p.width()), static_cast<int>(p.height()), false};
  }
  throw py::type_error("a SPRITE or a Picture to put, not " +
                       py::str(py::type::of(source).attr("__name__")).cast<std::string>());
}

// The argument is compared through its str(), so an object that prints as one of the words is
// taken as well. Case counts: 'Horizontal' is refused. The word "none" means the same as None.
game::Flip flip_arg(py::handle flip) {
  if (flip.is_none()) return game::Flip::none;
  const std::string f = py::str(flip).cast<std::string>();
  if (f == "none") return game::Flip::none;
  if (f == "horizontal") return game::Flip::horizontal;
  if (f == "vertical") return game::Flip::vertical;
  if (f == "both") return game::Flip::both;
  throw py::value_error("flip is 'horizontal', 'vertical', 'both' or None, not " +
                        py::repr(flip).cast<std::string>());
}

// All arguments are resolved and checked before the first pixel is stored, so a refused put leaves
// the target as it was.
void put(py::object self, int x, int y, py::object source, bool transparent, py::object flip,
         int scale) {
  const game::Surface to = surface_of(self);
  Block b = block_of(source);
  const game::Flip f = flip_arg(flip);
  if (scale < 1) throw py::value_error("scale " + std::to_string(scale) + "; it is 1 or more");
  // A scale of 1 is no scaling, so it goes with any flip; scale=2 with flip='both' is refused,
  // because the two library calls below each do only one of these.
  if (scale != 1 && f != game::Flip::none)
    throw py::value_error("a put is flipped or scaled, not both");
  const game::Colour0 zero = transparent ? game::Colour0::transparent : game::Colour0::opaque;
  // A picture put on itself is put from a copy of itself, as if read first.
  std::vector<std::uint8_t> copy;
  // The same first pixel means that source and target are one picture. Read in place, a put would
  // meet pixels it had already stored: the row 1 2 3 4 flipped onto itself pixel by pixel would
  // end as 4 3 3 4, not 4 3 2 1. The copy is declared outside this block because the draw below
  // still reads it.
  if (b.pixels == to.pixels && b.pixels != nullptr) {
    copy.assign(b.pixels, b.pixels + area(to));
    b.pixels = copy.data();
  }
  // Passing 0 pixels keeps the lock for a sprite's block. Otherwise the size that counts is the
  // whole target's, not the block's: a small picture put on a 640 x 480 one still releases the
  // lock.
  drawing(b.may_go ? 0 : area(to), [&] {
    if (scale != 1) {
      game::put_scaled(x, y, b.width, b.height, b.pixels, scale, zero, to);
    } else {
      // Also the plain put: with scale 1 and no flip, f is Flip::none.
      game::put_flipped(x, y, b.width, b.height, b.pixels, f, zero, to);
    }
  });
}

// Unlike put, this makes no copy when source and target are the same picture: overlapping
// rectangles are left to copy_rect.
void blit(py::object self, py::object source, int x, int y, py::object area_arg, bool transparent) {
  const game::Surface to = surface_of(self);
  const game::Surface from = surface_of(source);
  int sx = 0, sy = 0, w = from.width, h = from.height;
  if (!area_arg.is_none()) {
    const py::sequence a = area_arg;
    // Only the number of values is checked here. A rectangle reaching outside the source is not an
    // error, as the copy is clipped to both surfaces.
    if (a.size() != 4) throw py::value_error("area is (x, y, width, height)");
    sx = a[0].cast<int>();
    sy = a[1].cast<int>();
    w = a[2].cast<int>();
    h = a[3].cast<int>();
  }
  // A clipped copy stores no more pixels than the smaller surface has, so that one decides about
  // the lock: from a 1000 x 1000 picture to a 320 x 200 frame it is 64000, and the lock is kept.
  drawing(std::min(area(to), area(from)), [&] {
    game::copy_rect(from, sx, sy, w, h, to, x, y,
                    transparent ? game::Colour0::transparent : game::Colour0::opaque);
  });
}

// Serves write_text on both classes and, with paper None, a Picture's text. The text and both
// colours are checked before anything is drawn.
void text_on(py::object self, int x, int y, int colour, py::object s, py::object paper) {
  const game::Surface to = surface_of(self);
  const std::string bytes = characters(s);
  colour_arg(colour);
  if (paper.is_none()) {
    game::write_text(x, y, colour, bytes.c_str(), to);
  } else {
    game::write_text(x, y, colour, colour_arg(paper.cast<int>(), "paper"), bytes.c_str(), to);
  }
}

const char* const kPutDoc =
    "Puts source (a SPRITE or a Picture's pixels) with its top-left pixel at (x, y), clipped on "
    "every edge. transparent=True leaves the pixels where source has colour 0; flip is "
    "'horizontal', 'vertical' or 'both'; scale=k draws each pixel as a k x k square (a put is "
    "flipped or scaled, not both).";
const char* const kBlitDoc =
    "Copies the rectangle area=(x, y, width, height) of source (a Picture or a FrameBuffer; the "
    "whole of it by default) to (x, y) here, clipped to both. Within one picture the rectangles "
    "may overlap. transparent=True leaves the pixels where source has colour 0.";

// A template because the two pybind11 class objects differ in type. The functions bound are the
// same for both: each takes self as a plain Python object and lets surface_of find out which it
// is.
template <typename Class>
void def_surface_methods(Class& c) {
  c.def("put", &put, "x"_a, "y"_a, "source"_a, "transparent"_a = false, "flip"_a = py::none(),
        "scale"_a = 1, kPutDoc);
  c.def("blit", &blit, "source"_a, "x"_a = 0, "y"_a = 0, "area"_a = py::none(),
        "transparent"_a = false, kBlitDoc);
  c.def("write_text", &text_on, "x"_a, "y"_a, "colour"_a, "s"_a, "paper"_a = py::none(),
        "Draws s (a str in the PC's character set, code page 437, or bytes) from (x, y), 8 pixels "
        "a character, clipped on every edge; with paper, the other pixels of each 8 x 8 cell in "
        "that colour.");
}

void bind_picture_drawing(py::class_<Picture>& c) {
  c.def(
      "dot",
      [](py::object self, int x, int y, int colour) {
        game::plot(x, y, colour_arg(colour), surface_of(self));
      },
      "x"_a, "y"_a, "colour"_a, "Stores colour at pixel (x, y), if it is inside the picture.");
  c.def(
      "point",
      [](py::object self, int x, int y) {
        const int v = game::pixel(x, y, surface_of(self));
        // game::pixel answers a negative value outside the surface. It becomes 0 here, so a caller
        // cannot tell a pixel outside from one of colour 0.
        return v < 0 ? 0 : v;
      },
      "x"_a, "y"_a, "The colour of pixel (x, y), 0-255; 0 outside the picture.");
  c.def(
      "hline",
      [](py::object self, int x1, int x2, int y, int colour) {
        game::hrun(x1, x2, y, colour_arg(colour), surface_of(self));
      },
      "x1"_a, "x2"_a, "y"_a, "colour"_a,
      "Run on row y from column x1 to x2 inclusive, ends in either order.");
  c.def(
      "vline",
      [](py::object self, int x, int y1, int y2, int colour) {
        game::vrun(x, y1, y2, colour_arg(colour), surface_of(self));
      },
      "x"_a, "y1"_a, "y2"_a, "colour"_a,
      "Run in column x from row y1 to y2 inclusive, ends in either order.");
  c.def(
      "fbox",
      [](py::object self, int x1, int y1, int x2, int y2, int colour) {
        const game::Surface s = surface_of(self);
        // Checked before the early return, so a bad colour is an error even when the box is empty.
        colour_arg(colour);
        // fill_box takes its corners in any order, so the empty case has to be dropped here:
        // fbox(5, 0, 3, 9) draws nothing, where filled_box with the same corners fills columns 3
        // to 5. Equal corners pass and give a single pixel.
        if (x2 < x1 || y2 < y1) return;
        drawing(area(s), [&] { game::fill_box(x1, y1, x2, y2, colour, s); });
      },
      "x1"_a, "y1"_a, "x2"_a, "y2"_a, "colour"_a,
      "Filled rectangle from top-left (x1, y1) to bottom-right (x2, y2); nothing when a corner "
      "comes before the other (filled_box takes them in any order).");
  c.def(
      "filled_box",
      [](py::object self, int x1, int y1, int x2, int y2, int colour) {
        const game::Surface s = surface_of(self);
        colour_arg(colour);
        drawing(area(s), [&] { game::fill_box(x1, y1, x2, y2, colour, s); });
      },
      "x1"_a, "y1"_a, "x2"_a, "y2"_a, "colour"_a,
      "Filled rectangle with opposite corners (x1, y1) and (x2, y2), in any order.");
  c.def(
      "box",
      [](py::object self, int x1, int y1, int x2, int y2, int colour) {
        game::outline_box(x1, y1, x2, y2, colour_arg(colour), surface_of(self));
      },
      "x1"_a, "y1"_a, "x2"_a, "y2"_a, "colour"_a,
      "Outline of the rectangle with opposite corners (x1, y1) and (x2, y2), in any order.");
  // line, circle and ellipse take 16-bit coordinates: pybind11 answers 40000 with a TypeError
  // before the body runs, while dot or box takes it as an int and leaves it to clipping.
  c.def(
      "line",
      [](py::object self, i16 x1, i16 y1, i16 x2, i16 y2, int colour) {
        game::draw_line(x1, y1, x2, y2, colour_arg(colour), surface_of(self));
      },
      "x1"_a, "y1"_a, "x2"_a, "y2"_a, "colour"_a,
      "Straight line from (x1, y1) to (x2, y2), both ends included: the library's line, its "
      "pixels outside the picture skipped.");
  c.def(
      "circle",
      [](py::object self, i16 xc, i16 yc, i16 r, int colour) {
        game::draw_circle(xc, yc, r, colour_arg(colour), surface_of(self));
      },
      "xc"_a, "yc"_a, "r"_a, "colour"_a, "Outline of the circle of radius r about (xc, yc).");
  c.def(
      "ellipse",
      [](py::object self, i16 xc, i16 yc, i16 a, i16 b, int colour) {
        game::draw_ellipse(xc, yc, a, b, colour_arg(colour), surface_of(self));
      },
      "xc"_a, "yc"_a, "a"_a, "b"_a, "colour"_a,
      "Outline of the ellipse of semi-axes a (across) and b (down) about (xc, yc).");
  c.def(
      "text",
      [](py::object self, int x, int y, int colour, py::object s) {
        text_on(self, x, y, colour, s, py::none());
      },
      "x"_a, "y"_a, "colour"_a, "s"_a,
      "Draws the set pixels of each character of s in colour from (x, y), 8 pixels a character "
      "(write_text with paper=None).");
  c.def(
      "clear",
      [](py::object self, int colour) {
        const game::Surface s = surface_of(self);
        colour_arg(colour);
        // The corners are inclusive, hence the - 1: a 10 x 4 picture is filled from (0, 0) to (9,
        // 3).
        drawing(area(s), [&] { game::fill_box(0, 0, s.width - 1, s.height - 1, colour, s); });
      },
      "colour"_a = 0, "Sets every pixel to colour (0 unless given).");
  def_surface_methods(c);
}

}  // namespace

// Adds methods to classes that already exist in the module, which is why they must be bound first:
// a missing attribute raises here. reinterpret_borrow checks no type, so the names must stand for
// exactly these classes. A FrameBuffer gets only the three shared methods, a Picture the full set.
void bind_drawing(py::module_& m) {
  auto picture = py::reinterpret_borrow<py::class_<Picture>>(m.attr("Picture"));
  bind_picture_drawing(picture);
  auto frame = py::reinterpret_borrow<py::class_<FrameBuffer>>(m.attr("FrameBuffer"));
  def_surface_methods(frame);

  m.def(
      "text",
      [](i16 x, i16 y, i16 colour, py::object s, py::object fb) {
        const std::string bytes = characters(s);
        // The colour goes to the library as given, without colour_arg's 0-255 check. The temporary
        // FrameArg lasts until the end of this statement, so the frame's pixels are held for the
        // whole call.
        rasterlib::text(x, y, colour, bytes.c_str(), FrameArg(fb, true).data());
      },
      "x"_a, "y"_a, "colour"_a, "s"_a, "fb"_a,
      "Draws s (a str in code page 437, or bytes) in colour with its first character's "
      "top-left pixel at (x, y), 8 pixels a character, in the video BIOS's 8 x 8 font: only the "
      "set pixels of each. x and y count as whole values; what lies outside is clipped.");
}

}  // namespace rasterkit_py
