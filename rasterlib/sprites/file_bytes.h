// The file side of the library's file routines: the bytes of a file, as many
// as its format can need, for a decoder of formats/ to work on, and a file
// written from pieces of memory. Each opens its stream and closes it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "base/failure.h"

namespace rasterlib {

// The first `limit` bytes of `name`, or all of them when it is shorter;
// nothing when it cannot be opened or read. A FIFO without a writer reads
// as empty rather than waiting for one.
// `why` says what went wrong.
std::optional<std::vector<std::uint8_t>> read_file(const char* name, std::size_t limit,
                                                   base::Failure& why);

// Makes the pieces, in order, the whole content of `name` (base/write_whole.h).
// A regular file, existing or new, is replaced whole or not at all, so that
// a failure leaves the old one as it was; a device or FIFO that the path
// leads to by the protected-symlinks rule is written in place, a FIFO that
// no program reads refused at once. False when nothing could be written
// whole, with `why` set.
bool write_file(const char* name, std::initializer_list<std::span<const std::uint8_t>> pieces,
                base::Failure& why);

}  // namespace rasterlib
