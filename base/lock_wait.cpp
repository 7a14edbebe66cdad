#include "base/lock_wait.h"

#include <sys/file.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace base {
namespace {

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void sleep_ms(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The kind of lock another program holds: a shared one lets this run take
// a shared one too. What is taken here is given back at once.
int holder_kind(int fd) {
  if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    flock(fd, LOCK_UN);
    return LOCK_SH;
  }
  return errno == EWOULDBLOCK ? LOCK_EX : 0;
}

}  // namespace

bool lock_exclusive(int fd, Failure& why) {
  const long long give_up = now_ms() + kLockWaitSeconds * 1000LL;
  // Short pauses at first, since the kit's own runs hold a lock for a few
  // milliseconds; longer ones later, so that a long wait costs little.
  long pause = 1;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      why = Failure::system(errno);
      return false;
    }
    const long long left = give_up - now_ms();
    if (left <= 0) {
      why = Failure::of(Refusal::kLocked);
      why.error = holder_kind(fd);
      return false;
    }
    sleep_ms(static_cast<long>(std::min<long long>(pause, left)));  // at most 50
    pause = std::min(pause * 2, 50L);
  }
}

}  // namespace base
