// Temporaries that a run has given a name, removed when a signal ends the
// run. Every catchable signal whose default action ends the process is
// caught where the program left that default (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM,
// SIGPROF, the real-time signals and the rest): the handler removes the
// temporaries and then ends the run as the signal would have, restoring the
// default action and raising the signal again, so that the parent sees the
// very signal. A signal the program ignores (nohup, a pipe's SIGPIPE) or
// handles itself is left alone. SIGKILL cannot be caught; an unnamed
// temporary vanishes with the run whatever ends it.
//
// The one exception is the SIGXFSZ that the kernel sends the process itself
// when a write crosses the file size limit (ulimit -f): that write fails
// with EFBIG, and the run goes on to report the failure as any other, its
// temporaries removed. A SIGXFSZ sent by another process ends the run.
#pragma once

#include <signal.h>

#include <string>

namespace base {

// Installs the handlers now rather than with the first temporary: for a
// program whose writes must fail rather than end it at the size limit.
void catch_ending_signals();

// Registers the temporary `name` in the folder `dir_fd` (which must stay
// open while registered); returns a token for forget_temporary.
void* remember_temporary(int dir_fd, const std::string& name);
// The temporary has been renamed into place or removed.
void forget_temporary(void* token);

// While one lives, the signals above wait: for steps that must not be cut in
// two, such as renaming a whole set into place.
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
