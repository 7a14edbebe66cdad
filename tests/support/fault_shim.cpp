// Preloaded into a tool run by the tests (LD_PRELOAD), to make one chosen
// call of the file steps fail or end the run. RASTERKIT_FAULT="CALL N WHAT":
// the Nth call of CALL (one of the functions below) either fails with errno
// WHAT (a number), or, for WHAT "kill" or "signal:S", is made and then
// followed by SIGKILL or signal S. When the fault comes, the file named in
// RASTERKIT_FAULT_FIRED is created, so that a test stepping N upwards knows
// when its count went past the last call. Writes to standard input, output
// and error are not counted: a fault is meant for the file layer. Only the
// calls the kit's file layer makes are covered; everything else goes
// straight to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Plan {
  char call[32] = {};
  long at = 0;
  int error = 0;   // fail with this errno
  int signal = 0;  // or make the call, then raise this
  long seen = 0;
};

Plan& plan() {
  static Plan p = [] {
    Plan q;
    const char* asked = std::getenv("RASTERKIT_FAULT");
    char what[32] = {};
    if (asked == nullptr || std::sscanf(asked, "%31s %ld %31s", q.call, &q.at, what) != 3) {
      q.at = 0;
      return q;
    }
    if (std::strcmp(what, "kill") == 0) {
      q.signal = SIGKILL;
    } else if (std::strncmp(what, "signal:", 7) == 0) {
      q.signal = std::atoi(what + 7);
    } else {
      q.error = std::atoi(what);
    }
    return q;
  }();
  return p;
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void note_fired() {
  if (const char* fired = std::getenv("RASTERKIT_FAULT_FIRED")) {
    using OpenAt = int (*)(int, const char*, int, ...);
    static const auto next = real<OpenAt>("openat");
    const int fd = next(AT_FDCWD, fired, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      static const auto close_next = real<int (*)(int)>("close");
      close_next(fd);
    }
  }
}

enum Verdict { kGoOn, kFail, kSignalAfter };

Verdict judge(const char* call) {
  Plan& p = plan();
  if (p.at == 0 || std::strcmp(call, p.call) != 0 || ++p.seen != p.at) return kGoOn;
  note_fired();
  return p.error != 0 ? kFail : kSignalAfter;
}

template <typename R>
R after(Verdict verdict, R result) {
  if (verdict == kSignalAfter) {
    const int saved = errno;
    raise(plan().signal);
    errno = saved;
  }
  return result;
}

}  // namespace

#define FAULT_SHIM(ret, name, params, args)               \
  extern "C" ret name params {                            \
    using F = ret(*) params;                              \
    static const F next = real<F>(#name);                 \
    const Verdict v = judge(#name);                       \
    if (v == kFail) return errno = plan().error, ret(-1); \
    return after(v, next args);                           \
  }

FAULT_SHIM(int, fsync, (int fd), (fd))
FAULT_SHIM(int, syncfs, (int fd), (fd))
FAULT_SHIM(int, flock, (int fd, int op), (fd, op))
FAULT_SHIM(int, fstat, (int fd, struct stat* st), (fd, st))
FAULT_SHIM(int, fstatat, (int dir, const char* path, struct stat* st, int flags),
           (dir, path, st, flags))
FAULT_SHIM(int, linkat, (int a, const char* from, int b, const char* to, int flags),
           (a, from, b, to, flags))
FAULT_SHIM(int, renameat, (int a, const char* from, int b, const char* to), (a, from, b, to))
FAULT_SHIM(int, renameat2, (int a, const char* from, int b, const char* to, unsigned flags),
           (a, from, b, to, flags))
FAULT_SHIM(int, unlinkat, (int dir, const char* path, int flags), (dir, path, flags))
FAULT_SHIM(int, close, (int fd), (fd))
FAULT_SHIM(int, dup, (int fd), (fd))

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  const Verdict v = fd > 2 ? judge("write") : kGoOn;
  if (v == kFail) return errno = plan().error, -1;
  return after(v, next(fd, data, size));
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
  const Verdict v = judge("openat");
  if (v == kFail) return errno = plan().error, -1;
  return after(v, next(dir, path, flags, mode));
}

extern "C" int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  static const auto next = real<int (*)(int, int, ...)>("fcntl");
  const Verdict v = judge("fcntl");
  if (v == kFail) return errno = plan().error, -1;
  return after(v, next(fd, cmd, arg));
}
