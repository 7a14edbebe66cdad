// Where the file functions take a file from and how the converter's
// failures reach Python. A source is a path (str or os.PathLike), or the
// file's bytes (any buffer), named "<bytes>" in messages.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "python/src/borrowed_bytes.h"
#include "python/src/errors.h"
#include "tools/convert/picture.h"

namespace rasterkit_py {

bool is_path(pybind11::handle object);
std::string path_string(pybind11::handle path);

// A path is left for the converter's own readers to read, as they read it;
// bytes are borrowed for the converter's decoders.
class Source {
 public:
  explicit Source(pybind11::handle source);
  const std::string& name() const { return name_; }
  bool is_path() const { return borrowed_ == nullptr; }
  // Bytes only: a path's file is for the converter's readers to read.
  std::span<const std::uint8_t> bytes() const {
    if (is_path()) throw std::logic_error("the bytes of " + name_ + " were not read");
    return {borrowed_->data(), borrowed_->size()};
  }

 private:
  std::string name_;
  std::unique_ptr<BorrowedBytes> borrowed_;
};

// A converter Failure as Python's exception: OSError (with its errno) for
// the file system, ValueError otherwise.
[[noreturn]] void raise_failure(const celconv::Failure& failure);

// Runs work(), turning a converter Failure into the exception. Without the
// interpreter's lock (work done by unlocked) the Failure goes on as it is,
// for the converting() around the unlocked work to turn once the lock is
// held again.
template <typename Work>
auto converting(Work&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const celconv::Failure& failure) {
    if (!PyGILState_Check()) throw;
    raise_failure(failure);
  }
}

// Runs work() with the interpreter's lock released, so that other threads
// run meanwhile: work on memory of its own that calls no Python. Its
// exceptions come out once the lock is held again, a Failure turned into
// the exception.
template <typename Work>
auto unlocked(Work&& work) -> decltype(work()) {
  return converting([&]() -> decltype(work()) {
    pybind11::gil_scoped_release released;
    return work();
  });
}

}  // namespace rasterkit_py
