#include "base/folder_entries.h"

#include <fcntl.h>
#include <unistd.h>
// emscripten's C library declares getrandom but does not have it.
#if __has_include(<sys/random.h>) && !defined(__EMSCRIPTEN__)
#include <sys/random.h>
#define RASTERKIT_HAVE_GETRANDOM 1
#endif

#include <cerrno>
#include <cstdio>
#include <string>

namespace base {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string random_name(const std::string& entry, const char* suffix) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char r[6];
#if RASTERKIT_HAVE_GETRANDOM
  const bool random = getrandom(r, sizeof r, 0) == static_cast<ssize_t>(sizeof r);
#else
  const bool random = false;
#endif
  if (!random) {
    static unsigned counter = 0;
    const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
    for (std::size_t i = 0; i < sizeof r; ++i) r[i] = static_cast<unsigned char>(seed >> (4 * i));
  }
  // Appended a piece at a time: GCC 12's optimiser misreads "." + a string
  // as an overlapping copy (-Wrestrict) in the Release build.
  std::string name = ".";
  name.append(entry, 0, 200);
  name += '.';
  for (unsigned char c : r) name += kChars[c % (sizeof kChars - 1)];
  return name + suffix;
}

bool can_name_unnamed() {
  static const int ok = access("/proc/self/fd", X_OK) == 0 ? 1 : 0;
  return ok == 1;
}

bool link_unnamed(int fd, int dir_fd, const std::string& name) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, path, dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

int link_in(int dir_fd, const char* from, const char* to) {
#ifdef __EMSCRIPTEN__
  const int in = openat(dir_fd, from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  struct stat st;
  const int out = fstat(in, &st) != 0 ? -1
                                      : openat(dir_fd, to, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                                               st.st_mode & 07777);
  if (out < 0) {
    const int e = errno;
    close(in);
    errno = e;
    return -1;
  }
  char buf[64 * 1024];
  bool ok = true;
  for (ssize_t n; ok && (n = read(in, buf, sizeof buf)) != 0;) {
    ok = n > 0 && write(out, buf, static_cast<std::size_t>(n)) == n;
  }
  const int e = errno;
  close(in);
  ok = close(out) == 0 && ok;
  if (!ok) {
    unlinkat(dir_fd, to, 0);
    errno = e;
    return -1;
  }
  return 0;
#else
  return linkat(dir_fd, from, dir_fd, to, 0);
#endif
}

bool rename_new(int dir_fd, const std::string& from, const std::string& to) {
#ifdef __EMSCRIPTEN__
  // No hard links there (link_in); in one process's memory the look and the
  // rename cannot be raced.
  struct stat st;
  if (fstatat(dir_fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return renameat(dir_fd, from.c_str(), dir_fd, to.c_str()) == 0;
#endif
#ifdef RENAME_NOREPLACE
  if (renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // A file system without the flag: a hard link is just as exclusive.
  if (linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) != 0) return false;
  unlinkat(dir_fd, from.c_str(), 0);
  return true;
}

void sync_folder(int dir_fd) {
  const int d = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  fsync(d);
  close(d);
}

}  // namespace base
