/*
 * Keeps the program's name for an exit handler that can still turn the run into a failure.
 */
#include "base/standard_output.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/failure.h"

namespace base {
namespace {

const char* program_name = "";

void close_standard_output() {
  errno = 0;
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  // Saved here because fclose may change errno.
  const int error = errno;
  const bool close_failed = std::fclose(stdout) != 0;
  if (!failed && !close_failed) return;
  std::fprintf(stderr, "%s: standard output: %s\n", program_name,
               Failure::system(failed ? error : errno).text().c_str());
  // An exit handler must not call exit again, so _exit sets the status.
  _exit(1);
}

}  // namespace

void check_standard_output_at_exit(const char* program) {
  program_name = program;
  signal(SIGPIPE, SIG_IGN);
  std::atexit(close_standard_output);
}

}  // namespace base
