// Reading an input whole, never more than its format can need, and never
// blocking on a FIFO that no one writes to. Regular files, pipes and
// devices are read alike, so that a pipe or /dev/zero gets the same bound
// as a file.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/failure.h"

namespace base {

// Opens `name` for reading without waiting for a FIFO's writer; a folder
// is refused (kFolder). The descriptor blocks as usual afterwards. -1 with
// `why` set on failure.
int open_for_reading(const char* name, Failure& why);
// The same, also giving what fstat said of it (for an input fstat cannot
// describe, a FIFO of unknown size).
int open_for_reading(const char* name, Failure& why, struct stat& st);

// Reads from `fd` to its end: at most `limit` bytes. When more follow,
// `longer` (if given) is set and the first `limit` bytes kept; without
// `longer` that fails (kTooLong). Reading stops one byte past the limit, so
// an endless input costs no more than the limit.
bool read_at_most(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes, Failure& why,
                  bool* longer = nullptr);

// The same for an input that fstat has already described.
bool read_at_most(int fd, const struct stat& st, std::size_t limit,
                  std::vector<std::uint8_t>& bytes, Failure& why, bool* longer = nullptr);

// open_for_reading and read_at_most together.
bool read_file(const char* name, std::size_t limit, std::vector<std::uint8_t>& bytes, Failure& why,
               bool* longer = nullptr);

}  // namespace base
