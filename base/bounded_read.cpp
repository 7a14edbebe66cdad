#include "base/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace base {

int open_for_reading(const char* name, Failure& why) {
  if (name == nullptr || *name == '\0') {
    why = Failure::system(ENOENT);
    return -1;
  }
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = Failure::system(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    why = Failure::of(Refusal::kFolder);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool read_at_most(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes, Failure& why,
                  bool* longer) {
  bytes.clear();
  const std::size_t cap = limit < SIZE_MAX ? limit + 1 : limit;
  struct stat st;
  std::size_t hint = 64 * 1024;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) hint = static_cast<std::size_t>(st.st_size) + 1;
  bytes.resize(std::min(hint, cap));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got == cap) break;
      bytes.resize(std::min(cap, 2 * got + 64 * 1024));
    }
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = errno == EISDIR ? Failure::of(Refusal::kFolder) : Failure::system(errno);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (longer != nullptr) *longer = got > limit;
  if (got > limit && longer == nullptr) {
    why = Failure::of(Refusal::kTooLong);
    bytes.clear();
    return false;
  }
  bytes.resize(std::min(got, limit));
  return true;
}

bool read_file(const char* name, std::size_t limit, std::vector<std::uint8_t>& bytes, Failure& why,
               bool* longer) {
  const int fd = open_for_reading(name, why);
  if (fd < 0) return false;
  const bool ok = read_at_most(fd, limit, bytes, why, longer);
  close(fd);
  return ok;
}

}  // namespace base
