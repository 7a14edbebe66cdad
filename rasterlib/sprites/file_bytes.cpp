#include "rasterlib/sprites/file_bytes.h"

#include "base/bounded_read.h"
#include "base/write_whole.h"

namespace rasterlib {

std::optional<std::vector<std::uint8_t>> read_file(const char* name, std::size_t limit,
                                                   base::Failure& why) {
  // Opened without waiting for a FIFO's writer, and read no further than
  // the limit however much more a pipe or a device would give.
  std::vector<std::uint8_t> bytes;
  bool longer = false;
  if (!base::read_file(name, limit, bytes, why, &longer)) return std::nullopt;
  return bytes;
}

bool write_file(const char* name, std::initializer_list<std::span<const std::uint8_t>> pieces,
                base::Failure& why) {
  if (name == nullptr) return false;
  // A regular file is replaced whole or not at all; a device or FIFO is
  // written in place, and only the one the path leads to by the rules that
  // keep another user's links and FIFOs out of the way.
  return base::write_whole(name, pieces, why);
}

}  // namespace rasterlib
