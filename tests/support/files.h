// Reading, writing and comparing the files that the tool tests work on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// Whole-file reads and writes; both throw std::runtime_error on failure.
Bytes read_bytes(const std::string& path);
void write_bytes(const std::string& path, const Bytes& bytes);

// One entry of a directory tree as a snapshot records it.
struct Entry {
  char type;    // 'f' regular file, 'd' directory, 'l' symbolic link, '?' other
  mode_t mode;  // permission bits
  uid_t uid;
  gid_t gid;
  Bytes content;     // of a regular file
  std::string link;  // target of a symbolic link
  bool operator==(const Entry&) const = default;
};
// Every entry below a directory, keyed by its path relative to it.
using Snapshot = std::map<std::string, Entry>;

// Files are read even when their mode keeps the owner out; the modes
// recorded are those found.
Snapshot snapshot(const std::string& dir);
// One line per entry that was added, removed or changed; empty when none.
std::string differences(const Snapshot& before, const Snapshot& after);

// The names of the entries of a directory, sorted.
std::vector<std::string> names_in(const std::string& dir);

}  // namespace testsupport
