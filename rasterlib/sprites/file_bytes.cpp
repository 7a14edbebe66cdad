#include "rasterlib/sprites/file_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/bounded_read.h"
#include "base/file_replace.h"

namespace rasterlib {
namespace {

// A device, FIFO or socket is written in place, as it always was: it cannot
// be replaced, and what it does with the bytes is its own affair.
bool write_in_place(const char* name, std::initializer_list<std::span<const std::uint8_t>> pieces) {
  std::FILE* fp = std::fopen(name, "wb");
  if (fp == nullptr) return false;
  bool ok = true;
  for (std::span<const std::uint8_t> piece : pieces) {
    ok = ok && (piece.empty() || std::fwrite(piece.data(), 1, piece.size(), fp) == piece.size());
  }
  // Closing flushes the stream's buffer, so a failure often shows only here.
  return std::fclose(fp) == 0 && ok;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_file(const char* name, std::size_t limit) {
  // Opened without waiting for a FIFO's writer, and read no further than
  // the limit however much more a pipe or a device would give.
  std::vector<std::uint8_t> bytes;
  base::Failure why;
  bool longer = false;
  if (!base::read_file(name, limit, bytes, why, &longer)) return std::nullopt;
  return bytes;
}

bool write_file(const char* name, std::initializer_list<std::span<const std::uint8_t>> pieces) {
  if (name == nullptr) return false;
  struct stat st;
  if (stat(name, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return write_in_place(name, pieces);
  }
  // A regular file, existing or new, is replaced whole or not at all.
  base::FileReplacement out;
  if (!out.begin(name, base::Target::kExistingOrNew)) return false;
  for (std::span<const std::uint8_t> piece : pieces) {
    if (!piece.empty() && !out.write_all(piece.data(), piece.size())) return false;
  }
  return out.commit();
}

}  // namespace rasterlib
