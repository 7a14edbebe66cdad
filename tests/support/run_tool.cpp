// Child processes for the tool tests: fork, adjust limits and identity, exec.
#include "support/run_tool.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

// The test's environment without the adapter's settings, plus `extra`.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "PCEMU_", 6) != 0) env.emplace_back(*e);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Reads a pipe to its end.
std::string drain(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

// Reports from the child to the parent which step failed, then ends it.
[[noreturn]] void child_failed(int report_fd, const char* step) {
  char msg[256];
  int len = std::snprintf(msg, sizeof msg, "%s: %s", step, std::strerror(errno));
  if (len > 0) (void)!write(report_fd, msg, static_cast<std::size_t>(len));
  _exit(127);
}

// A copy of `program` in a fresh directory that every user may enter, for an
// unprivileged child when the build tree lies where that user may not go.
struct ProgramCopy {
  std::filesystem::path dir;
  std::string path;
  explicit ProgramCopy(const std::string& program) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kit-program-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return;
    dir = tmpl;
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms(0755), ec);
    std::filesystem::path copy = dir / std::filesystem::path(program).filename();
    if (!ec && std::filesystem::copy_file(program, copy, ec)) path = copy.string();
  }
  ~ProgramCopy() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

std::ostream& operator<<(std::ostream& os, const RunResult& r) {
  if (!r.error.empty()) return os << "could not be started (" << r.error << ")";
  if (r.exited)
    os << "exited with " << r.status;
  else
    os << "was killed by signal " << r.signal;
  os << ", printed \"" << r.out << "\"";
  if (!r.err.empty()) os << " and on standard error \"" << r.err << "\"";
  return os;
}

bool running_as_root() {
  return geteuid() == 0;
}

std::optional<User> unprivileged_user() {
  if (!running_as_root()) return User{getuid(), getgid()};
  const passwd* pw = getpwnam("nobody");
  if (pw == nullptr) return std::nullopt;
  return User{pw->pw_uid, pw->pw_gid};
}

RunResult run_tool(const std::string& program, const std::vector<std::string>& args,
                   const RunOptions& options) {
  RunResult result;
  // Absolute, since the child may change directory before the exec.
  std::string exe = std::filesystem::absolute(program).string();
  std::optional<User> as;
  std::optional<ProgramCopy> copy;
  std::string fallback;  // tried when the program itself cannot be run as that user
  if (options.unprivileged && running_as_root()) {
    as = unprivileged_user();
    if (!as) {
      result.error = "no unprivileged user to run as";
      return result;
    }
    copy.emplace(program);
    fallback = copy->path;
  }

  // Everything the child needs is prepared before the fork.
  std::vector<char*> argv;
  argv.push_back(exe.data());
  std::vector<std::string> owned(args);
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = child_environment(options.environment);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out_pipe[2];
  int report_pipe[2];
  int in_pipe[2] = {-1, -1};
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    result.error = "pipe failed";
    return result;
  }
  if (options.input && pipe2(in_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    result.error = "pipe failed";
    return result;
  }
  if (pipe2(report_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    result.error = "pipe failed";
    return result;
  }

  // A file rather than a pipe, so that a child writing much to both streams
  // cannot block on the one not being read.
  std::FILE* err_file = options.capture_stderr ? std::tmpfile() : nullptr;
  if (err_file != nullptr) fcntl(fileno(err_file), F_SETFD, FD_CLOEXEC);

  pid_t pid = fork();
  if (pid == 0) {
    int report = report_pipe[1];
    if (options.output == RunOptions::Output::kFull) {
      const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (full < 0 || dup2(full, STDOUT_FILENO) < 0) child_failed(report, "/dev/full");
    } else {
      if (options.output == RunOptions::Output::kClosedPipe) close(out_pipe[0]);
      if (dup2(out_pipe[1], STDOUT_FILENO) < 0) child_failed(report, "dup2");
    }
    if (options.input && dup2(in_pipe[0], STDIN_FILENO) < 0) child_failed(report, "dup2");
    // The default action for SIGPIPE, as a shell gives it, whatever the test's.
    signal(SIGPIPE, SIG_DFL);
    if (err_file != nullptr && dup2(fileno(err_file), STDERR_FILENO) < 0) {
      child_failed(report, "dup2");
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) child_failed(report, "chdir");
    if (options.file_size_limit) {
      signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
      rlimit lim{static_cast<rlim_t>(*options.file_size_limit),
                 static_cast<rlim_t>(*options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) child_failed(report, "setrlimit");
    }
    if (as) {
      if (setgroups(0, nullptr) != 0) child_failed(report, "setgroups");
      if (setresgid(as->gid, as->gid, as->gid) != 0) child_failed(report, "setresgid");
      if (setresuid(as->uid, as->uid, as->uid) != 0) child_failed(report, "setresuid");
    }
    if (options.timeout_seconds > 0) alarm(options.timeout_seconds);  // survives the exec
    execve(exe.c_str(), argv.data(), envp.data());
    if (errno == EACCES && !fallback.empty()) execve(fallback.c_str(), argv.data(), envp.data());
    child_failed(report, "exec");
  }
  close(out_pipe[1]);
  close(report_pipe[1]);
  if (options.output == RunOptions::Output::kClosedPipe) {
    close(out_pipe[0]);
    out_pipe[0] = open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  if (options.input) {
    close(in_pipe[0]);
    signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test
    // A feeder of its own, so that a child that reads nothing, or writes
    // much before reading, cannot block the test.
    const int to_child = in_pipe[1];
    std::thread([to_child, bytes = *options.input] {
      std::size_t at = 0;
      while (at < bytes.size()) {
        const ssize_t n = write(to_child, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      close(to_child);
    }).detach();
  }
  if (pid < 0) {
    close(out_pipe[0]);
    close(report_pipe[0]);
    if (err_file != nullptr) std::fclose(err_file);
    result.error = "fork failed";
    return result;
  }
  result.out = drain(out_pipe[0]);
  result.error = drain(report_pipe[0]);
  close(out_pipe[0]);
  close(report_pipe[0]);

  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  result.exited = WIFEXITED(wstatus);
  if (result.exited) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  if (err_file != nullptr) {
    std::rewind(err_file);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, err_file)) > 0) result.err.append(buf, n);
    std::fclose(err_file);
  }
  return result;
}

std::string command_output(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace testsupport
