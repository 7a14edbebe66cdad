// A heap array whose bytes are about to be overwritten, so not zeroed first.
// Some C++20 standard libraries (the WebAssembly build's among them) do not
// have std::make_unique_for_overwrite yet; this is it, or its equivalent.
#pragma once

#include <cstddef>
#include <memory>

namespace base {

template <typename T>
std::unique_ptr<T[]> make_uninitialized_array(std::size_t n) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
  return std::make_unique_for_overwrite<T[]>(n);
#else
  return std::unique_ptr<T[]>(new T[n]);
#endif
}

}  // namespace base
