// Temporaries that a run has given a name, removed when SIGINT, SIGTERM or
// SIGHUP ends the run. The handler removes them and then ends the run as the
// signal would have: the default action is restored and the signal raised
// again, so the parent sees the very signal. A signal the program ignores or
// handles itself is left alone. SIGKILL cannot be caught; an unnamed
// temporary vanishes with the run whatever ends it.
#pragma once

#include <signal.h>

#include <string>

namespace base {

// Registers the temporary `name` in the folder `dir_fd` (which must stay
// open while registered); returns a token for forget_temporary.
void* remember_temporary(int dir_fd, const std::string& name);
// The temporary has been renamed into place or removed.
void forget_temporary(void* token);

// While one lives, SIGINT, SIGTERM and SIGHUP wait: for steps that must not
// be cut in two, such as renaming a whole set into place.
class SignalsDeferred {
 public:
  SignalsDeferred();
  SignalsDeferred(const SignalsDeferred&) = delete;
  SignalsDeferred& operator=(const SignalsDeferred&) = delete;
  ~SignalsDeferred();

 private:
  sigset_t old_;
};

}  // namespace base
