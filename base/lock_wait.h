// Taking a file's advisory lock without ever waiting without a word: a
// program that holds the lock (a reader's shared one included) delays a
// writer by at most kLockWaitSeconds, after which the writer gives up and
// says what kind of lock stood in its way.
#pragma once

#include "base/failure.h"

namespace base {

// How long a writer waits for another program's lock on its file.
inline constexpr int kLockWaitSeconds = 5;

// Takes an exclusive flock on `fd`, trying again for up to kLockWaitSeconds.
// False with `why` set: kLocked (its error LOCK_SH or LOCK_EX, the kind of
// lock held by the other program) when the wait ran out, or the system's
// error.
bool lock_exclusive(int fd, Failure& why);

}  // namespace base
