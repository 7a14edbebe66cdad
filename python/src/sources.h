// Where the file functions take a file from and how the converter's
// failures reach Python. A source is a path (str or os.PathLike), or the
// file's bytes (any buffer), named "<bytes>" in messages.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "python/src/borrowed_bytes.h"
#include "python/src/errors.h"
#include "tools/convert/picture.h"

namespace rasterkit_py {

bool is_path(pybind11::handle object);
std::string path_string(pybind11::handle path);

class Source {
 public:
  explicit Source(pybind11::handle source);
  const std::string& name() const { return name_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::string name_;
  std::vector<std::uint8_t> read_;
  std::unique_ptr<BorrowedBytes> borrowed_;
  std::span<const std::uint8_t> bytes_;
};

// A converter Failure as Python's exception: OSError (with its errno) for
// the file system, ValueError otherwise.
[[noreturn]] void raise_failure(const celconv::Failure& failure);

// Runs work(), turning a converter Failure into the exception.
template <typename Work>
auto converting(Work&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const celconv::Failure& failure) {
    raise_failure(failure);
  }
}

}  // namespace rasterkit_py
