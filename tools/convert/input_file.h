// Reading an input no further than its format can need: its first bytes
// tell the format and the size it claims, which bound the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/load.h"
#include "tools/convert/failure.h"

namespace celconv {

// The most pixels a picture, or a set of sprites together, may hold before
// its memory is taken (formats/load.h). --max-pixels raises or lowers it.
inline constexpr std::uint64_t kDefaultMaxPixels = formats::kDefaultMaxPixels;

// An input's first bytes, as many as its format can need.
struct Input {
  std::vector<std::uint8_t> bytes;
  bool longer = false;         // more followed, and were not read
  std::uint64_t too_many = 0;  // the pixels a CEL claims past the limit, if told to read on
};

// Reads `name`: a regular file, a pipe or a device alike, a FIFO without a
// writer as empty. Its first bytes tell the format and the size it claims,
// which bound the rest: a CEL or PNG of more than `max_pixels` pixels is
// refused from its header, an RSD is read to at most `max_pixels` pixels, a
// PCX, BMP or GIF to what a picture of the size it claims (up to
// `max_pixels`) can need, anything else to 16 MiB. Throws a Failure saying
// why it cannot be read.
// With `read_oversized`, a CEL over the limit is not refused but read no
// further than the limit's worth, and `too_many` says so (for info, which
// shows its header before refusing it). With `at_least`, the bound is no
// lower than that (for a reader that needs more of a format than one picture).
Input read_input(const std::string& name, std::uint64_t max_pixels, bool read_oversized = false,
                 std::size_t at_least = 0);

// The message for a picture over the limit.
[[noreturn]] void fail_pixels(const std::string& name, std::uint64_t pixels,
                              std::uint64_t max_pixels, const std::string& what);

}  // namespace celconv
