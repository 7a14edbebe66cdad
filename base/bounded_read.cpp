#include "base/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace base {

namespace {

#if defined(__EMSCRIPTEN__)
// This emscripten's fstat finds the open file again by the path it was
// opened by, which costs as much as the open's own walk of the path: the
// greater part of a small load. The descriptor's node, which that walk
// ends at, gives the same mode and size.
EM_JS(int, describe_open_node, (int fd, unsigned* mode, double* size), {
  var stream = FS.getStream(fd);
  if (!stream || !stream.node.node_ops.getattr) return -1;
  var attr = stream.node.node_ops.getattr(stream.node);
  HEAPU32[mode >> 2] = attr.mode;
  HEAPF64[size >> 3] = attr.size;
  return 0;
});
#endif

// fstat, as far as these reads use it: the mode and the size.
int describe(int fd, struct stat& st) {
#if defined(__EMSCRIPTEN__)
  unsigned mode = 0;
  double size = 0;
  if (describe_open_node(fd, &mode, &size) != 0) return -1;
  st = {};
  st.st_mode = static_cast<mode_t>(mode);
  st.st_size = static_cast<off_t>(size);
  return 0;
#else
  return fstat(fd, &st);
#endif
}

// Regular files and block devices read the same with or without O_NONBLOCK,
// so only other inputs need the flag cleared once they are open.
bool nonblocking_matters(const struct stat& st) {
  return !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
}

int open_and_stat(const char* name, Failure& why, struct stat& st) {
  if (name == nullptr || *name == '\0') {
    why = Failure::system(ENOENT);
    return -1;
  }
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = Failure::system(errno);
    return -1;
  }
  if (describe(fd, st) != 0) {
    // Nothing known of it: read it as a stream, blocking as usual.
    st = {};
    st.st_mode = S_IFIFO;
  } else if (S_ISDIR(st.st_mode)) {
    close(fd);
    why = Failure::of(Refusal::kFolder);
    return -1;
  }
  // O_NONBLOCK is the only status flag it was opened with.
  if (nonblocking_matters(st)) fcntl(fd, F_SETFL, 0);
  return fd;
}

}  // namespace

bool read_at_most(int fd, const struct stat& st, std::size_t limit,
                  std::vector<std::uint8_t>& bytes, Failure& why, bool* longer) {
  bytes.clear();
  const std::size_t cap = limit < SIZE_MAX ? limit + 1 : limit;
  const bool regular = S_ISREG(st.st_mode);
  // A regular file is asked for one byte more than its size: a short read
  // that brings exactly that size is its end, and no further read is made
  // to hear so. (Files of the kernel's own, which give a page at a time,
  // state a size of 0 or one that their reads do not meet.)
  const std::size_t hint = regular ? static_cast<std::size_t>(st.st_size) + 1 : 64 * 1024;
  bytes.resize(std::min(hint, cap));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got == cap) break;
      bytes.resize(std::min(cap, 2 * got + 64 * 1024));
    }
    const std::size_t asked = bytes.size() - got;
    const ssize_t n = read(fd, bytes.data() + got, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = errno == EISDIR ? Failure::of(Refusal::kFolder) : Failure::system(errno);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (regular && got == static_cast<std::size_t>(st.st_size) &&
        static_cast<std::size_t>(n) < asked) {
      break;
    }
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

int open_for_reading(const char* name, Failure& why) {
  struct stat st;
  return open_and_stat(name, why, st);
}

int open_for_reading(const char* name, Failure& why, struct stat& st) {
  return open_and_stat(name, why, st);
}

bool read_at_most(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes, Failure& why,
                  bool* longer) {
  struct stat st;
  if (describe(fd, st) != 0) {
    st = {};
    st.st_mode = S_IFIFO;
  }
  return read_at_most(fd, st, limit, bytes, why, longer);
}

bool read_file(const char* name, std::size_t limit, std::vector<std::uint8_t>& bytes, Failure& why,
               bool* longer) {
  struct stat st;
  const int fd = open_and_stat(name, why, st);
  if (fd < 0) return false;
  const bool ok = read_at_most(fd, st, limit, bytes, why, longer);
  close(fd);
  return ok;
}

}  // namespace base
