// The bytes of whatever Python object a caller hands in for a frame buffer,
// a pixel block or a palette: a FrameBuffer, a Picture, bytes, a bytearray, a
// numpy array of uint8. The object is held and its buffer kept exported for
// as long as the BorrowedBytes lives, so the bytes cannot move meanwhile.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rasterkit_py {

class BorrowedBytes {
 public:
  // Borrows `object`'s buffer, which must be C-contiguous, of one-byte items
  // and, when `writable`, writable. `what` names the argument in messages.
  BorrowedBytes(pybind11::handle object, bool writable, const char* what);
  ~BorrowedBytes();
  BorrowedBytes(const BorrowedBytes&) = delete;
  BorrowedBytes& operator=(const BorrowedBytes&) = delete;

  std::uint8_t* data() const { return static_cast<std::uint8_t*>(view_.buf); }
  std::size_t size() const { return static_cast<std::size_t>(view_.len); }
  const Py_buffer& view() const { return view_; }

  // Throws ValueError unless size() is exactly (or, with at_least, at
  // least) `bytes`.
  void require_size(std::size_t bytes, const char* what, bool at_least = false) const;
  // Throws ValueError for an array of two or more dimensions that is not
  // `rows` x `columns` (a transposed one would be taken sheared); a buffer
  // of one dimension is taken as the rows one after another.
  void require_rows(std::size_t rows, std::size_t columns, const char* what) const;

 private:
  Py_buffer view_{};
};

// A frame buffer argument: a FrameBuffer, or any writable (or, for a source,
// readable) C-contiguous buffer of unsigned bytes shaped as one: 64,000 bytes
// in a row, or 200 rows of 320. A (320, 200) array, pygame's order, or a
// picture of another size would draw sheared, so they are refused.
class FrameArg {
 public:
  FrameArg(pybind11::handle object, bool writable);
  std::uint8_t* data() const { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::unique_ptr<BorrowedBytes> borrowed_;
};

}  // namespace rasterkit_py
