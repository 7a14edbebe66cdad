// Preloaded into a tool run by the tests (LD_PRELOAD), to make one chosen
// call of the file steps fail or end the run. RASTERKIT_FAULT="CALL N WHAT":
// the Nth call of CALL (openat, write, fsync, linkat, renameat, renameat2,
// unlinkat) either fails with errno WHAT (a number), or, for WHAT "kill" or
// "signal:S", is made and then followed by SIGKILL or signal S. When the
// fault comes, RASTERKIT_FAULT_FIRED (a path) is created, so that a test
// knows when its count went past the last call.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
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
    const char* spec = std::getenv("RASTERKIT_FAULT");
    char what[32] = {};
    if (spec == nullptr || std::sscanf(spec, "%31s %ld %31s", q.call, &q.at, what) != 3) {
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

void note_fired() {
  if (const char* fired = std::getenv("RASTERKIT_FAULT_FIRED")) {
    using OpenAt = int (*)(int, const char*, int, ...);
    static auto real = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
    const int fd = real(AT_FDCWD, fired, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
}

// 0: go on; 1: fail now; 2: make the call, then signal.
int judge(const char* call) {
  Plan& p = plan();
  if (p.at == 0 || std::strcmp(call, p.call) != 0 || ++p.seen != p.at) return 0;
  note_fired();
  return p.error != 0 ? 1 : 2;
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

template <typename R>
R after(int verdict, R result) {
  if (verdict == 2) {
    const int saved = errno;
    raise(plan().signal);
    errno = saved;
  }
  return result;
}

}  // namespace

extern "C" {

int openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  static auto next = real<int (*)(int, const char*, int, ...)>("openat");
  const int v = judge("openat");
  if (v == 1) return errno = plan().error, -1;
  return after(v, next(dir, path, flags, mode));
}

ssize_t write(int fd, const void* data, size_t size) {
  static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  const int v = fd > 2 ? judge("write") : 0;
  if (v == 1) return errno = plan().error, -1;
  return after(v, next(fd, data, size));
}

int fsync(int fd) {
  static auto next = real<int (*)(int)>("fsync");
  const int v = judge("fsync");
  if (v == 1) return errno = plan().error, -1;
  return after(v, next(fd));
}

int linkat(int a, const char* from, int b, const char* to, int flags) {
  static auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
  const int v = judge("linkat");
  if (v == 1) return errno = plan().error, -1;
  return after(v, next(a, from, b, to, flags));
}

int renameat(int a, const char* from, int b, const char* to) {
  static auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
  const int v = judge("renameat");
  if (v == 1) return errno = plan().error, -1;
  return after(v, next(a, from, b, to));
}

int renameat2(int a, const char* from, int b, const char* to, unsigned flags) {
  static auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  const int v = judge("renameat2");
  if (v == 1) return errno = plan().error, -1;
  return after(v, next(a, from, b, to, flags));
}

int unlinkat(int dir, const char* path, int flags) {
  static auto next = real<int (*)(int, const char*, int)>("unlinkat");
  const int v = judge("unlinkat");
  if (v == 1) return errno = plan().error, -1;
  return after(v, next(dir, path, flags));
}

}  // extern "C"
