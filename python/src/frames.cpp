// Frame buffers, the drawing routines and the rectangle transfers. Each
// routine is the library's own, called with the same arguments; what Python
// adds is the check that every buffer handed in is as large as the routine
// will step through, so that no call reads or writes past one.
#include "python/src/frames.h"

#include <pybind11/pybind11.h>

#include <cstring>
#include <string>

#include "pc/machine.h"
#include "python/src/arguments.h"
#include "python/src/borrowed_bytes.h"
#include "python/src/pictures.h"
#include "rasterlib/rasterlib.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {

// own_ is declared before data_, so it is initialised first and data_ can take its pointer from
// it. Copying a FrameBuffer in C++ copies the shared_ptr and the pointer, not the pixels: both
// objects then draw into the same array, which lives until the last of them goes. That keeps data_
// valid when one is returned by value.
FrameBuffer::FrameBuffer() : own_(std::make_shared<Bytes>()), data_(own_->data()) {
  own_->fill(0);
}

// Goes through the private constructor, which leaves own_ empty; that null pointer is all
// is_screen() looks at. The object owns nothing and frees nothing, so it must not be used after
// the machine whose memory it points into.
FrameBuffer FrameBuffer::screen() {
  return FrameBuffer(pc::machine().screen());
}

namespace {

using i16 = std::int16_t;
using u16 = std::uint16_t;

// The pixel block of a rectangle transfer: at least width x height bytes,
// which is all the routine ever steps through. A rectangle without pixels
// needs no block at all.
class BlockArg {
 public:
  BlockArg(py::handle block, u16 WxH, bool writable) {
    // Width is the high byte and height the low one, so WxH = 1008h is 16 x 8, 128 bytes. Each is
    // 0-255, and the product is taken in size_t, at most 65,025. A zero in either byte makes the
    // block empty.
    const std::size_t bytes =
        std::size_t{static_cast<std::uint8_t>(WxH >> 8)} * static_cast<std::uint8_t>(WxH);
    // Leaves data_ null, which is allowed only because a rectangle of 0 bytes has nothing to step
    // through. A block that is given is still borrowed and checked, even for an empty rectangle.
    if (block.is_none() && bytes == 0) return;
    borrowed_ = std::make_unique<BorrowedBytes>(block, writable, "block");
    borrowed_->require_size(bytes, "a block of this WxH", true);
    data_ = borrowed_->data();
  }
  std::uint8_t* data() const { return data_; }

 private:
  // Points into what borrowed_ holds, so it is good only while this object lives; null when None
  // stood for an empty block.
  std::uint8_t* data_ = nullptr;
  // Held by pointer because there may be no borrow at all, and kept as a member so that the borrow
  // lasts through the routine's call.
  std::unique_ptr<BorrowedBytes> borrowed_;
};

using Transfer = void (*)(i16, i16, u16, const std::uint8_t*, std::uint8_t*);

// Binds a routine that reads a block and writes a frame buffer. The lambda captures the function
// pointer by value, so one body serves put1, cel1 and inv1. get1 moves bytes the other way and is
// bound by itself in bind_frames.
void def_transfer(py::module_& m, const char* name, Transfer routine, const char* doc) {
  m.def(
      name,
      [routine](Coordinate x, Coordinate y, SizeWord WxH, py::object block, py::object fb) {
        // The block is only read and the frame is written, hence false and true. Both are named
        // locals, so both borrows outlast the call, and both checks are over before the routine
        // touches a byte: a refused argument leaves fb as it was.
        BlockArg from(block, WxH, false);
        FrameArg to(fb, true);
        routine(x, y, WxH, from.data(), to.data());
      },
      "x"_a, "y"_a, "WxH"_a, "block"_a, "fb"_a, doc);
}

std::string frame_repr(const FrameBuffer& fb) {
  std::string repr = "<rasterkit.FrameBuffer 320 x 200";
  if (fb.is_screen()) repr += ", the screen";
  repr += ", ";
  repr += colours_used(fb.data(), rasterlib::kFrameBytes);
  repr += ">";
  return repr;
}

}  // namespace

// The drawing bindings below share one pattern: FrameArg checks fb and is a temporary, which C++
// keeps until the end of the full expression, so its pointer holds for the whole library call. Its
// flag is true where the routine writes fb and false where it only reads it. A new binding must
// pick the flag by that rule and must not store the pointer past the call.
void bind_frames(py::module_& m) {
  m.attr("WIDTH") = rasterlib::kWidth;
  m.attr("HEIGHT") = rasterlib::kHeight;
  m.attr("FRAME_BYTES") = rasterlib::kFrameBytes;

  // The py::buffer_protocol() tag is what lets the def_buffer below take effect; pybind11 needs it
  // on the class itself.
  py::class_<FrameBuffer>(m, "FrameBuffer", py::buffer_protocol(), R"doc(
A frame buffer: 200 rows of 320 colour indices, pixel (x, y) at byte 320 y + x.

FrameBuffer() is an off-screen buffer of colour 0; FrameBuffer(source) copies
64,000 bytes from any buffer. screen() gives the screen itself, a view of the
emulated display memory. The buffer protocol exposes the bytes as a writable
200 x 320 array of unsigned bytes, so numpy.asarray(fb) views them without a
copy. Every drawing routine takes a FrameBuffer (or any writable C-contiguous
buffer of uint8 shaped (200, 320), or of 64,000 bytes in a row) as its last
argument, fb; the same routines are methods here. A colour is 0-255 and a
coordinate -32768 to 32767: any other value is a ValueError, where C++ would
draw with its low bits, and an array of another shape, such as (320, 200),
is a ValueError rather than a picture drawn sheared.)doc")
      .def(py::init<>())
      .def(py::init([](py::object source) {
             // The new buffer is filled only after both checks have passed, so a source of the
             // wrong shape or size raises before any object reaches Python. The pixels go into
             // storage of its own: FrameBuffer(screen()) is an off-screen snapshot, not a second
             // view.
             FrameBuffer fb;
             BorrowedBytes from(source, false, "source");
             from.require_rows(rasterlib::kHeight, rasterlib::kWidth, "a frame buffer");
             from.require_size(rasterlib::kFrameBytes, "a frame buffer");
             std::memcpy(fb.data(), from.data(), rasterlib::kFrameBytes);
             return fb;
           }),
           "source"_a)
      .def_buffer([](FrameBuffer& fb) {
        // Items of 1 byte in two dimensions, with strides of 320 and 1, so element [y][x] is at
        // byte 320 y + x: [2][5] is byte 645. Shape and strides are in rows-first order and must
        // change together. The view holds a reference to the Python object, so the pixels outlive
        // the variable that named it.
        return py::buffer_info(fb.data(), 1, py::format_descriptor<std::uint8_t>::format(), 2,
                               {rasterlib::kHeight, rasterlib::kWidth}, {rasterlib::kWidth, 1});
      })
      .def_property_readonly("is_screen", &FrameBuffer::is_screen,
                             "True for the screen, False for an off-screen buffer.")
      .def_property_readonly_static("width", [](py::object) { return rasterlib::kWidth; })
      .def_property_readonly_static("height", [](py::object) { return rasterlib::kHeight; })
      .def(
          "copy",
          [](const FrameBuffer& fb) {
            // Returning fb itself would share its pixels, so a fresh buffer is made and the bytes
            // are copied. A copy of the screen is therefore off-screen.
            FrameBuffer copy;
            std::memcpy(copy.data(), fb.data(), rasterlib::kFrameBytes);
            return copy;
          },
          "An off-screen copy of these 64,000 bytes.")
      .def(
          "tobytes",
          [](const FrameBuffer& fb) {
            // The length is passed because pixels of colour 0 are zero bytes, at which a plain C
            // string would end. The bytes object has its own copy, and later drawing does not
            // change it.
            return py::bytes(reinterpret_cast<const char*>(fb.data()), rasterlib::kFrameBytes);
          },
          "The 64,000 bytes, row by row.")
      .def("__len__", [](const FrameBuffer&) { return rasterlib::kFrameBytes; })
      .def(
          "__eq__",
          [](const FrameBuffer& a, py::object b) -> py::object {
            // NotImplemented lets Python try the other operand's comparison and then fall back to
            // identity, so fb == 3 is False and not an error. It is a shared object, so
            // reinterpret_borrow takes a reference of its own to it.
            if (!py::isinstance<FrameBuffer>(b))
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            // Compares pixels only: the screen equals an off-screen buffer that holds the same
            // 64,000 bytes.
            return py::bool_(
                std::memcmp(a.data(), b.cast<FrameBuffer&>().data(), rasterlib::kFrameBytes) == 0);
          },
          py::is_operator())
      .def("__repr__", &frame_repr);
  // Equality goes by pixels, and pixels change with each drawing, so no hash could stay in step
  // with it. With None here hash(fb) is a TypeError, and a buffer cannot be a dict key or a set
  // member.
  m.attr("FrameBuffer").attr("__hash__") = py::none();

  m.def("screen", &FrameBuffer::screen,
        "The screen: a FrameBuffer viewing display memory at segment A000h.");

  m.def(
      "dot",
      [](Coordinate x, Coordinate y, Colour colour, py::object fb) {
        rasterlib::dot(x, y, colour, FrameArg(fb, true).data());
      },
      "x"_a, "y"_a, "colour"_a, "fb"_a, "Stores colour at pixel (x, y).");
  // Reads one pixel, so fb is asked for without write access.
  m.def(
      "point",
      [](Coordinate x, Coordinate y, py::object fb) {
        return rasterlib::point(x, y, FrameArg(fb, false).data());
      },
      "x"_a, "y"_a, "fb"_a, "The colour of pixel (x, y), 0-255; 0 outside the frame buffer.");
  // Both columns come first and the row after them, where vline takes its column first and then
  // both rows. The order is the library's and is easily mixed up with the x, y pairs of line and
  // box.
  m.def(
      "hline",
      [](Coordinate x1, Coordinate x2, Coordinate y, Colour colour, py::object fb) {
        rasterlib::hline(x1, x2, y, colour, FrameArg(fb, true).data());
      },
      "x1"_a, "x2"_a, "y"_a, "colour"_a, "fb"_a,
      "Run on row y from column x1 to x2 inclusive, ends in either order.");
  m.def(
      "vline",
      [](Coordinate x, Coordinate y1, Coordinate y2, Colour colour, py::object fb) {
        rasterlib::vline(x, y1, y2, colour, FrameArg(fb, true).data());
      },
      "x"_a, "y1"_a, "y2"_a, "colour"_a, "fb"_a,
      "Run in column x from row y1 to y2 inclusive, ends in either order.");
  m.def(
      "fbox",
      [](Coordinate x1, Coordinate y1, Coordinate x2, Coordinate y2, Colour colour, py::object fb) {
        rasterlib::fbox(x1, y1, x2, y2, colour, FrameArg(fb, true).data());
      },
      "x1"_a, "y1"_a, "x2"_a, "y2"_a, "colour"_a, "fb"_a,
      "Filled rectangle from top-left (x1, y1) to bottom-right (x2, y2); the corners are not "
      "reordered (filled_box does that).");
  m.def(
      "box",
      [](Coordinate x1, Coordinate y1, Coordinate x2, Coordinate y2, Colour colour, py::object fb) {
        rasterlib::box(x1, y1, x2, y2, colour, FrameArg(fb, true).data());
      },
      "x1"_a, "y1"_a, "x2"_a, "y2"_a, "colour"_a, "fb"_a,
      "Outline of the rectangle with opposite corners (x1, y1) and (x2, y2), in any order.");
  m.def(
      "filled_box",
      [](Coordinate x1, Coordinate y1, Coordinate x2, Coordinate y2, Colour colour, py::object fb) {
        rasterlib::filled_box(x1, y1, x2, y2, colour, FrameArg(fb, true).data());
      },
      "x1"_a, "y1"_a, "x2"_a, "y2"_a, "colour"_a, "fb"_a,
      "Filled rectangle with opposite corners (x1, y1) and (x2, y2), in any order.");
  m.def(
      "line",
      [](Coordinate x1, Coordinate y1, Coordinate x2, Coordinate y2, Colour colour, py::object fb) {
        rasterlib::line(x1, y1, x2, y2, colour, FrameArg(fb, true).data());
      },
      "x1"_a, "y1"_a, "x2"_a, "y2"_a, "colour"_a, "fb"_a,
      "Straight line from (x1, y1) to (x2, y2), both ends included. Its rows count as whole "
      "values: pixels outside 0-319 x 0-199 are skipped.");
  m.def(
      "circle",
      [](Coordinate xc, Coordinate yc, Coordinate r, Colour colour, py::object fb) {
        rasterlib::circle(xc, yc, r, colour, FrameArg(fb, true).data());
      },
      "xc"_a, "yc"_a, "r"_a, "colour"_a, "fb"_a,
      "Outline of the circle of radius r about (xc, yc).");
  m.def(
      "ellipse",
      [](Coordinate xc, Coordinate yc, Coordinate a, Coordinate b, Colour colour, py::object fb) {
        rasterlib::ellipse(xc, yc, a, b, colour, FrameArg(fb, true).data());
      },
      "xc"_a, "yc"_a, "a"_a, "b"_a, "colour"_a, "fb"_a,
      "Outline of the ellipse of semi-axes a (across) and b (down) about (xc, yc).");
  m.def(
      "clear", [](py::object fb) { rasterlib::clear(FrameArg(fb, true).data()); }, "fb"_a,
      "Sets all 64,000 bytes of fb to 0.");

  // fb is the destination here and so must be writable; in blit_from and putblit it is the source,
  // and the screen is what changes.
  m.def(
      "blit_to", [](py::object fb) { rasterlib::blit_to(FrameArg(fb, true).data()); }, "fb"_a,
      "Copies the whole screen into fb.");
  m.def(
      "blit_from", [](py::object fb) { rasterlib::blit_from(FrameArg(fb, false).data()); }, "fb"_a,
      "Copies fb onto the whole screen.");
  m.def(
      "putblit",
      [](Coordinate x, Coordinate y, SizeWord WxH, py::object fb) {
        rasterlib::putblit(x, y, WxH, FrameArg(fb, false).data());
      },
      "x"_a, "y"_a, "WxH"_a, "fb"_a,
      "Copies the rectangle of size WxH at (x, y) from fb to the same place on the screen.");
  m.def(
      "partial_blit",
      [](Coordinate x, Coordinate y, Coordinate width, Coordinate height, py::object fb) {
        rasterlib::partial_blit(x, y, width, height, FrameArg(fb, false).data());
      },
      "x"_a, "y"_a, "width"_a, "height"_a, "fb"_a,
      "putblit with the width and height as separate arguments (low 8 bits each).");

  def_transfer(m, "put1", &rasterlib::put1,
               "Copies the pixel block (width x height bytes, WxH = width << 8 | height) into "
               "fb with its top-left pixel at (x, y).");
  def_transfer(m, "cel1", &rasterlib::cel1,
               "put1 with colour 0 transparent: block bytes of 0 leave fb as it was.");
  def_transfer(m, "inv1", &rasterlib::inv1, "put1 storing each byte complemented.");
  m.def(
      "get1",
      [](Coordinate x, Coordinate y, SizeWord WxH, py::object block, py::object fb) {
        // The roles are reversed from def_transfer: the block receives the pixels and must be
        // writable, while the frame is only read.
        BlockArg to(block, WxH, true);
        FrameArg from(fb, false);
        rasterlib::get1(x, y, WxH, to.data(), from.data());
      },
      "x"_a, "y"_a, "WxH"_a, "block"_a, "fb"_a,
      "Copies the rectangle of size WxH at (x, y) of fb into the pixel block.");

  m.def(
      "RFP",
      [](SegmentWord seg, SegmentWord off) {
        // Only the split changes, not the address: A000h:0015h becomes A001h:0005h, and both are
        // linear A0015h.
        const rasterlib::FarPtr p = rasterlib::RFP({seg, off});
        return py::make_tuple(p.seg, p.off);
      },
      "seg"_a, "off"_a,
      "The segment:offset address seg:off normalised to an offset of 0-15, as (seg, off).");
}

}  // namespace rasterkit_py
