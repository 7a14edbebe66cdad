// Buffer borrowing with messages that name the argument and what it needs.
#include "python/src/borrowed_bytes.h"

#include <memory>
#include <string>

#include "python/src/frames.h"
#include "rasterlib/rasterlib.h"

namespace py = pybind11;

namespace rasterkit_py {

BorrowedBytes::BorrowedBytes(py::handle object, bool writable, const char* what) {
  // The C-contiguous request also makes the exporter fill in the shape, which require_rows reads,
  // and PyBUF_FORMAT makes it fill in the format that FrameArg checks.
  const int flags = PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | (writable ? PyBUF_WRITABLE : 0);
  if (PyObject_GetBuffer(object.ptr(), &view_, flags) != 0) {
    // The buffer error is dropped so that the TypeError below, which names the argument, is the
    // one the caller sees.
    PyErr_Clear();
    throw py::type_error(std::string(what) + " must be a " + (writable ? "writable" : "readable") +
                         " contiguous buffer of bytes, not " +
                         std::string(py::str(py::type::handle_of(object).attr("__name__"))));
  }
  if (view_.itemsize != 1) {
    const auto itemsize = view_.itemsize;
    // A constructor that throws does not get its destructor run, so the view is released by hand,
    // after its item size has been copied out for the message.
    PyBuffer_Release(&view_);
    throw py::type_error(std::string(what) + " must hold one-byte items, not items of " +
                         std::to_string(itemsize) + " bytes");
  }
}

BorrowedBytes::~BorrowedBytes() {
  PyBuffer_Release(&view_);
}

void BorrowedBytes::require_size(std::size_t bytes, const char* what, bool at_least) const {
  if (at_least ? size() >= bytes : size() == bytes) return;
  throw py::value_error(std::string(what) + " must hold " + (at_least ? "at least " : "") +
                        std::to_string(bytes) + " bytes, not " + std::to_string(size()));
}

void BorrowedBytes::require_rows(std::size_t rows, std::size_t columns, const char* what) const {
  // One dimension or none passes whatever its length; the length is left to require_size.
  if (view_.ndim <= 1) return;
  if (view_.ndim == 2 && static_cast<std::size_t>(view_.shape[0]) == rows &&
      static_cast<std::size_t>(view_.shape[1]) == columns) {
    return;
  }
  std::string shape;
  for (int i = 0; i < view_.ndim; ++i) {
    if (i > 0) shape += ", ";
    shape += std::to_string(view_.shape[i]);
  }
  throw py::value_error(
      std::string(what) + " is " + std::to_string(rows) + " rows of " + std::to_string(columns) +
      " bytes, an array of shape (" + std::to_string(rows) + ", " + std::to_string(columns) +
      ") or " + std::to_string(rows * columns) + " bytes in a row, not shape (" + shape + ")");
}

FrameArg::FrameArg(py::handle object, bool writable) {
  // No BorrowedBytes is made on this path: borrowed_ stays null and no reference is held, so the
  // caller must keep the object alive while data() is in use.
  if (py::isinstance<FrameBuffer>(object)) {
    data_ = object.cast<FrameBuffer&>().data();
    return;
  }
  borrowed_ = std::make_unique<BorrowedBytes>(object, writable, "fb");
  const Py_buffer& view = borrowed_->view();
  // A null format means unsigned bytes in the buffer protocol. An item size of 1 alone would also
  // let through int8 ('b') and bool ('?').
  const std::string format = view.format ? view.format : "B";
  if (format != "B" && format != "c") {
    throw py::type_error("fb must hold unsigned bytes (uint8), not items of format '" + format +
                         "'");
  }
  // Shape goes first: a (320, 200) array also has 64,000 bytes and would pass the size check.
  borrowed_->require_rows(rasterlib::kHeight, rasterlib::kWidth, "a frame buffer");
  borrowed_->require_size(rasterlib::kFrameBytes, "a frame buffer");
  data_ = borrowed_->data();
}

}  // namespace rasterkit_py
