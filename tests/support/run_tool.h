// Running a built program in a child process, the way a user would from a
// shell, and collecting what it printed and how it ended.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

struct RunOptions {
  // Working directory of the child; empty keeps the test's own.
  std::string cwd;
  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored, so that a write past the
  // limit fails with EFBIG instead of killing the child.
  std::optional<std::uint64_t> file_size_limit;
  // Run as an ordinary user (see unprivileged_user) when the suite runs as
  // root, so that file permissions apply to the child.
  bool unprivileged = false;
  // NAME=value settings added to the child's environment. Whatever the
  // test's own environment says, the child starts without the emulated
  // adapter's PCEMU_ settings, so it runs headless unless a test asks.
  std::vector<std::string> environment;
  // Collect standard error into RunResult::err instead of passing it through.
  bool capture_stderr = false;
  // Bytes fed to the child's standard input through a pipe; without, the
  // child's standard input is the test's own.
  std::optional<std::string> input;
  // Where standard output goes: collected, a pipe whose reading end is
  // already closed, or /dev/full.
  enum class Output { kCollected, kClosedPipe, kFull };
  Output output = Output::kCollected;
  // A child still running after this many seconds is ended by SIGALRM
  // (RunResult::signal), so that a run that would hang fails its test.
  unsigned timeout_seconds = 0;
};

struct RunResult {
  bool exited = false;  // ended through exit rather than a signal
  int status = -1;      // its exit status, when it exited
  int signal = 0;       // the signal that ended it, otherwise
  std::string out;      // everything written to standard output
  std::string err;      // everything written to standard error, when captured
  std::string error;    // why the program could not be started; empty when it was
};

// "exited with 1, printed ..." for failure messages.
std::ostream& operator<<(std::ostream& os, const RunResult& r);

// Runs `program` with `args` (not counting argv[0]). Unless captured,
// standard error is left to the test's own, so sanitizer reports show in the
// test log.
RunResult run_tool(const std::string& program, const std::vector<std::string>& args,
                   const RunOptions& options = {});

// What a shell command line printed on its standard output; empty when it
// could not be started.
std::string command_output(const std::string& command);

// waitpid, retried when a signal interrupts it; the child's wait status.
int wait_for(pid_t pid);

bool running_as_root();

struct User {
  uid_t uid;
  gid_t gid;
};
// Whom an unprivileged run runs as: "nobody" when the suite runs as root,
// the current user otherwise; nullopt when root and there is no such user.
std::optional<User> unprivileged_user();

}  // namespace testsupport
