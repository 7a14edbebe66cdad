#include "rasterlib/sprites/file_bytes.h"

#include <algorithm>
#include <cstdio>

namespace rasterlib {

std::optional<std::vector<std::uint8_t>> read_file(const char* name, std::size_t limit) {
  std::FILE* fp = std::fopen(name, "rb");
  if (fp == nullptr) return std::nullopt;
  // A regular file says how long it is, so that it is read in one go into a
  // buffer of its size; anything else grows the buffer as it comes.
  std::size_t expected = 64 * 1024;
  if (std::fseek(fp, 0, SEEK_END) == 0) {
    const long size = std::ftell(fp);
    if (size >= 0) expected = static_cast<std::size_t>(size) + 1;  // + 1 sees the end
    std::rewind(fp);
  }
  std::vector<std::uint8_t> bytes;
  bool failed = false;
  while (bytes.size() < limit) {
    const std::size_t have = bytes.size();
    const std::size_t want = std::min(limit - have, have == 0 ? expected : have);
    bytes.resize(have + want);
    const std::size_t got = std::fread(bytes.data() + have, 1, want, fp);
    bytes.resize(have + got);
    if (got < want) {
      failed = std::ferror(fp) != 0;
      break;
    }
  }
  std::fclose(fp);
  if (failed) return std::nullopt;
  return bytes;
}

bool write_file(const char* name, std::initializer_list<std::span<const std::uint8_t>> pieces) {
  std::FILE* fp = std::fopen(name, "wb");
  if (fp == nullptr) return false;
  bool ok = true;
  for (std::span<const std::uint8_t> piece : pieces) {
    ok = ok && (piece.empty() || std::fwrite(piece.data(), 1, piece.size(), fp) == piece.size());
  }
  // Closing flushes the stream's buffer, so a full disk often shows only here.
  return std::fclose(fp) == 0 && ok;
}

}  // namespace rasterlib
