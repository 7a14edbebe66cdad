/*
 * Turns a source into a bounded span of bytes with a record of what was cut, whether it came from
 * a path or from memory. Both branches fill the same fields, so callers need not ask which it was.
 * Warnings are collected as text during a call and reach Python only when emit() is called.
 */
#include "python/src/inputs.h"

#include <algorithm>

#include "base/quote.h"
#include "formats/read_bound.h"

namespace py = pybind11;

namespace rasterkit_py {

InputBytes::InputBytes(py::handle source, std::uint64_t max_pixels, bool read_oversized)
    : source_(source) {
  if (source_.is_path()) {
    read_ = converting([&] { return celconv::read_input(name(), max_pixels, read_oversized); });
    bytes_ = read_.bytes;
    longer_ = read_.longer;
    too_many_ = read_.too_many;
    given_size_ = bytes_.size();
    return;
  }
  // The same bound the converter's read puts on a file of these bytes.
  const std::span<const std::uint8_t> all = source_.bytes();
  // Taken before the cut: 1,000 bytes with a bound of 800 give a span of 800, longer_ true and
  // given_size_ still 1,000.
  given_size_ = all.size();
  const formats::ReadBound bound =
      formats::read_bound(all.first(std::min(all.size(), formats::kBoundHeadBytes)), max_pixels);
  if (bound.over_limit) {
    if (!read_oversized) {
      converting(
          [&] { celconv::fail_pixels(name(), bound.claimed_pixels, max_pixels, "CEL picture"); });
    }
    too_many_ = bound.claimed_pixels;
  }
  // A view into source_'s bytes, not a copy.
  bytes_ = all.first(std::min(all.size(), bound.bytes));
  longer_ = all.size() > bound.bytes;
}

void Warnings::add(const std::string& name, const std::string& what) {
  lines_.push_back(base::quote(name) + ": warning: " + what);
}

void Warnings::add_all(const std::string& name, const std::vector<std::string>& what) {
  for (const std::string& w : what) add(name, w);
}

void Warnings::emit(int stack_level) const {
  for (const std::string& line : lines_) {
    // Nonzero means a warning filter made this an exception, which Python already holds; the lines
    // after it are not raised.
    if (PyErr_WarnEx(PyExc_UserWarning, line.c_str(), stack_level) != 0) {
      throw py::error_already_set();
    }
  }
}

}  // namespace rasterkit_py
