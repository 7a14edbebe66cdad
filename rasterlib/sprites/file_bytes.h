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

namespace rasterlib {

// The first `limit` bytes of `name`, or all of them when it is shorter;
// nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> read_file(const char* name, std::size_t limit);

// Creates or empties `name` and writes the pieces into it, in order. False
// when it cannot be opened, or a write or the close fails.
bool write_file(const char* name, std::initializer_list<std::span<const std::uint8_t>> pieces);

}  // namespace rasterlib
