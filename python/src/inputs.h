// An input of the direct calls, read as the converter reads one: a path's
// file through the converter's bounded read (no further than its format
// can need), bytes held in memory cut at the same bound. And the warnings a
// call gathers, given to Python once it has gone through.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "python/src/sources.h"
#include "tools/convert/input_file.h"

namespace rasterkit_py {

class InputBytes {
 public:
  // With `read_oversized`, a CEL whose header claims more than max_pixels is
  // kept to the limit's worth (too_many() says so) instead of refused.
  InputBytes(pybind11::handle source, std::uint64_t max_pixels, bool read_oversized = false);
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;

  const std::string& name() const { return source_.name(); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  bool longer() const { return longer_; }  // more followed the bound
  std::uint64_t too_many() const { return too_many_; }
  // The whole length of bytes given in memory (a path's is its file's).
  std::size_t given_size() const { return given_size_; }
  bool is_path() const { return source_.is_path(); }

 private:
  Source source_;
  celconv::Input read_;  // a path's bytes
  std::span<const std::uint8_t> bytes_;
  bool longer_ = false;
  std::uint64_t too_many_ = 0;
  std::size_t given_size_ = 0;
};

// Warnings in the converter's words ("'<bytes>': warning: ..."), raised as
// UserWarning by emit() at `stack_level` (1: the caller of the function).
class Warnings {
 public:
  void add(const std::string& name, const std::string& what);
  void add_all(const std::string& name, const std::vector<std::string>& what);
  void emit(int stack_level = 1) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace rasterkit_py
