// Writing a whole buffer to a descriptor: write() may take less than it is
// given, or be interrupted, and every writer of the kit must go on until all
// is written or a real error comes.
#pragma once

#include <cstddef>

#include "base/failure.h"

namespace base {

// All `size` bytes, or false with `why` (a write that takes nothing counts
// as EIO).
bool write_fully(int fd, const void* data, std::size_t size, Failure& why);

}  // namespace base
