// Preloaded into a tool to make one call of the C library fail: the Nth
// call of the function named in KIT_FAULT ("fsync:3:5" fails the third
// fsync with errno 5). When it has failed a call it creates the file named
// in KIT_FAULT_FIRED, so that a test stepping N upwards knows when it has
// passed the last call. Only the calls the kit's file layer makes are
// covered; everything else goes straight to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

struct Plan {
  char name[32] = {};
  long nth = 0;
  int error = 0;
  long seen = 0;
};

Plan& plan() {
  static Plan p = [] {
    Plan q;
    const char* spec = std::getenv("KIT_FAULT");
    if (spec == nullptr) return q;
    const char* colon = std::strchr(spec, ':');
    if (colon == nullptr || static_cast<std::size_t>(colon - spec) >= sizeof q.name) return q;
    std::memcpy(q.name, spec, static_cast<std::size_t>(colon - spec));
    char* end = nullptr;
    q.nth = std::strtol(colon + 1, &end, 10);
    q.error = *end == ':' ? static_cast<int>(std::strtol(end + 1, nullptr, 10)) : EIO;
    return q;
  }();
  return p;
}

// Whether this call of `name` is the one to fail; errno is set when it is.
bool fails(const char* name) {
  Plan& p = plan();
  if (p.nth <= 0 || std::strcmp(p.name, name) != 0 || ++p.seen != p.nth) return false;
  if (const char* fired = std::getenv("KIT_FAULT_FIRED")) {
    using Open = int (*)(const char*, int, ...);
    static const Open real_open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    const int fd = real_open(fired, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
  errno = p.error;
  return true;
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

#define KIT_SHIM(ret, name, params, args)          \
  extern "C" ret name params {                     \
    using F = ret(*) params;                       \
    static const F next = real<F>(#name);          \
    if (fails(#name)) return static_cast<ret>(-1); \
    return next args;                              \
  }

KIT_SHIM(int, fsync, (int fd), (fd))
KIT_SHIM(int, flock, (int fd, int op), (fd, op))
KIT_SHIM(int, fstat, (int fd, struct stat* st), (fd, st))
KIT_SHIM(int, fstatat, (int dir, const char* path, struct stat* st, int flags),
         (dir, path, st, flags))
KIT_SHIM(int, linkat, (int a, const char* from, int b, const char* to, int flags),
         (a, from, b, to, flags))
KIT_SHIM(int, renameat, (int a, const char* from, int b, const char* to), (a, from, b, to))
KIT_SHIM(int, renameat2, (int a, const char* from, int b, const char* to, unsigned flags),
         (a, from, b, to, flags))
KIT_SHIM(int, unlinkat, (int dir, const char* path, int flags), (dir, path, flags))
KIT_SHIM(int, close, (int fd), (fd))
KIT_SHIM(int, dup, (int fd), (fd))
KIT_SHIM(ssize_t, write, (int fd, const void* data, size_t n), (fd, data, n))

extern "C" int openat(int dir, const char* path, int flags, ...) {
  using F = int (*)(int, const char*, int, ...);
  static const F next = real<F>("openat");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  if (fails("openat")) return -1;
  return next(dir, path, flags, mode);
}

extern "C" int fcntl(int fd, int cmd, ...) {
  using F = int (*)(int, int, ...);
  static const F next = real<F>("fcntl");
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (fails("fcntl")) return -1;
  return next(fd, cmd, arg);
}
