// Sets of numbered files (rsd-to-cels, rsd-to-pngs), and a sheet with its
// frame list (rsd-to-sheet), cut short at every step:
// SIGKILL at random moments and after each call of the file steps, a
// failure of each call, every signal that ends a run, the file size limit.
// Whatever happens, the folder holds the old set or the new one, and once
// the next run of the kit has looked at it, nothing else.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/attacks.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;
using Folder = std::map<std::string, Bytes>;

std::string read_text(const std::string& path) {
  const Bytes b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

// Every name in the folder with its content.
Folder folder_of(const std::string& dir) {
  Folder f;
  for (const std::string& name : names_in(dir)) f[name] = read_bytes(dir + "/" + name);
  return f;
}

// An older set of `old_count` files in DIR/out, and an RSD of `new_count`
// sprites whose set differs in every file.
struct Sets {
  std::string out, rsd;
  Folder old_set, new_set;
  const char* command;

  Sets(const TempDir& dir, int old_count, int new_count, const char* cmd = "rsd-to-cels")
      : out(dir / "out"), rsd(dir / "set.rsd"), command(cmd) {
    const char* ext = std::string(cmd) == "rsd-to-cels" ? ".cel" : ".png";
    fs::create_directory(out);
    for (int i = 0; i < old_count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d%s", i, ext);
      old_set[name] = tile(4, static_cast<unsigned>(i));
    }
    write_bytes(rsd, rsd_bytes(std::vector<std::pair<unsigned, unsigned>>(
                         static_cast<std::size_t>(new_count), {3, 5})));
    const std::string reference = dir / "reference";
    const RunResult r = run(CELCONV_PATH, {command, rsd, reference});
    EXPECT_TRUE(r.exited && r.status == 0) << r;
    new_set = folder_of(reference);
    fs::remove_all(reference);
    reset();
  }
  void reset() const {
    fs::remove_all(out);
    fs::create_directory(out);
    for (const auto& [name, bytes] : old_set) write_bytes(out + "/" + name, bytes);
  }
  std::vector<std::string> args() const { return {command, rsd, out}; }
  bool old_or_new() const {
    const Folder now = folder_of(out);
    return now == old_set || now == new_set;
  }
  // The next run of the kit on the folder, here one that reads it: it must
  // find, and leave, the old set or the new one and nothing beside it.
  void expect_finished_by_the_next_run(const TempDir& dir) const {
    const RunResult r = run(CELCONV_PATH, {"dir-to-rsd", out, dir / "back.rsd"});
    EXPECT_TRUE(r.exited && r.status == 0) << r;
    EXPECT_TRUE(old_or_new()) << "left: " << testing::PrintToString(names_in(out));
  }
};

const char* const kCalls[] = {"openat",   "write",     "fsync",   "linkat",
                              "renameat", "renameat2", "unlinkat"};

// A run with one call made to fail or followed by a signal; false when the
// run made fewer such calls than `at`.
bool run_with_fault(const TempDir& dir, const Sets& sets, const std::string& call, long at,
                    const std::string& what, RunResult& result) {
  const std::string fired = dir / "fired";
  fs::remove(fired);
  RunOptions o;
  o.capture_stderr = true;
  o.cwd = dir.path();
  o.environment = {"LD_PRELOAD=" FAULT_SHIM_PATH, "ASAN_OPTIONS=verify_asan_link_order=0",
                   "RASTERKIT_FAULT=" + call + " " + std::to_string(at) + " " + what,
                   "RASTERKIT_FAULT_FIRED=" + fired};
  result = run(CELCONV_PATH, sets.args(), o);
  return fs::exists(fired);
}

// 1. SIGKILL at random moments of a set of 256 over an older one of 256.
void set_killed_at_random_moments(const TempDir& dir) {
  for (const char* command : {"rsd-to-cels", "rsd-to-pngs"}) {
    SCOPED_TRACE(command);
    const Sets sets(dir, 256, 256, command);
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_EQ(wait_for(start({CELCONV_PATH, command, sets.rsd, dir / "timing"})), 0);
    const long run_us = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - begun)
                            .count();
    fs::remove_all(dir / "timing");
    std::mt19937 random(20240701);
    std::uniform_int_distribution<long> delay_us(run_us / 4, run_us + 1);
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE(testing::Message() << "run " << i);
      sets.reset();
      const pid_t pid = start({CELCONV_PATH, command, sets.rsd, sets.out});
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
      kill(pid, SIGKILL);
      wait_for(pid);
      sets.expect_finished_by_the_next_run(dir);
    }
  }
}

// 2. SIGKILL just after each call of the file steps, in turn; the first
// rename of a member among them, over a set of 256.
void set_killed_after_each_step(const TempDir& dir) {
  {
    const Sets big(dir, 256, 256);
    RunResult r;
    ASSERT_TRUE(run_with_fault(dir, big, "renameat", 1, "kill", r));
    EXPECT_EQ(r.signal, SIGKILL) << r;
    big.expect_finished_by_the_next_run(dir);
  }
  const Sets sets(dir, 4, 5);
  for (const char* call : kCalls) {
    for (long at = 1;; ++at) {
      SCOPED_TRACE(testing::Message() << "killed after " << call << " #" << at);
      sets.reset();
      RunResult r;
      if (!run_with_fault(dir, sets, call, at, "kill", r)) break;
      EXPECT_EQ(r.signal, SIGKILL) << r;
      sets.expect_finished_by_the_next_run(dir);
    }
  }
}

// 3. Each call of the file steps failing in turn: a run that fails leaves
// the old set and nothing else; one that succeeds has the new set in place,
// and says so when a hidden file of it could not be removed.
void set_failing_at_each_step(const TempDir& dir) {
  const Sets sets(dir, 4, 5);
  for (const char* call : kCalls) {
    for (long at = 1;; ++at) {
      SCOPED_TRACE(testing::Message() << call << " #" << at << " fails");
      sets.reset();
      RunResult r;
      if (!run_with_fault(dir, sets, call, at, "5", r)) break;  // EIO
      ASSERT_TRUE(r.exited) << r;
      const Folder now = folder_of(sets.out);
      if (r.status == 1) {
        EXPECT_TRUE(now == sets.old_set) << testing::PrintToString(names_in(sets.out));
      } else {
        EXPECT_EQ(r.status, 0) << r;
        Folder visible;
        for (const auto& [name, bytes] : now) {
          if (name[0] != '.') visible[name] = bytes;
        }
        EXPECT_TRUE(visible == sets.new_set);
        if (now != sets.new_set) {
          EXPECT_NE(r.err.find("warning: the new set is in place"), std::string::npos) << r;
        }
      }
      sets.expect_finished_by_the_next_run(dir);
    }
  }
}

// 4. Every signal that ends a run by default (SIGPIPE too, but the test
// runs its tools with it ignored, as a shell under nohup would): while the members are being
// written, it removes them and ends the run by that signal, leaving the old
// set; while the set is being renamed in, it waits for the new set.
void every_ending_signal_leaves_a_whole_set(const TempDir& dir) {
  const Sets sets(dir, 4, 5);
  const int signals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                         SIGXCPU, SIGXFSZ, SIGINT,  SIGTERM, SIGHUP,    SIGRTMIN + 2};
  for (int sig : signals) {
    for (const auto& [call, at, expected] :
         {std::tuple{"linkat", 3L, &sets.old_set}, std::tuple{"renameat", 1L, &sets.new_set}}) {
      SCOPED_TRACE(testing::Message() << strsignal(sig) << " after " << call << " #" << at);
      sets.reset();
      RunResult r;
      ASSERT_TRUE(run_with_fault(dir, sets, call, at, "signal:" + std::to_string(sig), r));
      EXPECT_EQ(r.signal, sig) << r;
      EXPECT_TRUE(folder_of(sets.out) == *expected) << testing::PrintToString(names_in(sets.out));
    }
  }
}

// 5. The file size limit of the shell (ulimit -f), SIGXFSZ left at its
// default: the write that crosses it fails like any other.
void set_under_the_file_size_limit(const TempDir& dir) {
  const Sets sets(dir, 10, 10);
  std::vector<std::pair<unsigned, unsigned>> sizes(10, {3, 3});
  sizes[8] = {200, 200};  // 40,800 bytes, over 60 blocks of 512
  write_bytes(sets.rsd, rsd_bytes(sizes));
  const std::vector<std::vector<std::string>> runs = {sets.args()};
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    const std::string err = dir / "err.txt";
    const int status = in_child([&] {
      const rlimit limit{60 * 512, 60 * 512};
      signal(SIGXFSZ, SIG_DFL);
      const int fd = open(err.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || fd < 0 || dup2(fd, 2) < 0) return 126;
      std::vector<const char*> argv = {CELCONV_PATH};
      for (const std::string& a : args) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      execv(CELCONV_PATH, const_cast<char* const*>(argv.data()));
      return 127;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(read_text(err).find("File too large"), std::string::npos) << read_text(err);
  }
  EXPECT_TRUE(folder_of(sets.out) == sets.old_set) << testing::PrintToString(names_in(sets.out));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"err.txt", "out", "set.rsd"}));
}

// 6. rsd-to-sheet's sheet and frame list, one set of two: each call of the
// file steps failing, or followed by SIGKILL, in turn. The folder holds the
// old pair or the new one, never a sheet with another sheet's list, once
// the next run has read the list.
void sheet_and_list_at_each_step(const TempDir& dir) {
  const std::string out = dir / "out", ref = dir / "ref";
  write_bytes(dir / "old.rsd", rsd_bytes({{4, 4}, {2, 6}}));
  write_bytes(dir / "new.rsd", rsd_bytes({{3, 5}, {7, 1}, {2, 2}}));
  fs::create_directory(ref);
  ASSERT_EQ(run(CELCONV_PATH, {"rsd-to-sheet", dir / "old.rsd", ref + "/s.png"}).status, 0);
  const Folder old_pair = folder_of(ref);
  fs::remove_all(ref);
  fs::create_directory(ref);
  ASSERT_EQ(run(CELCONV_PATH, {"rsd-to-sheet", dir / "new.rsd", ref + "/s.png"}).status, 0);
  const Folder new_pair = folder_of(ref);
  ASSERT_EQ(new_pair.size(), 2u);
  auto reset = [&] {
    fs::remove_all(out);
    fs::create_directory(out);
    for (const auto& [name, bytes] : old_pair) write_bytes(out + "/" + name, bytes);
  };
  for (const char* what : {"5", "kill"}) {
    for (const char* call : kCalls) {
      for (long at = 1;; ++at) {
        SCOPED_TRACE(testing::Message() << call << " #" << at << ": " << what);
        reset();
        const std::string fired = dir / "fired";
        fs::remove(fired);
        RunOptions o;
        o.capture_stderr = true;
        o.cwd = dir.path();
        o.environment = {
            "LD_PRELOAD=" FAULT_SHIM_PATH, "ASAN_OPTIONS=verify_asan_link_order=0",
            "RASTERKIT_FAULT=" + std::string(call) + " " + std::to_string(at) + " " + what,
            "RASTERKIT_FAULT_FIRED=" + fired};
        const RunResult r = run(CELCONV_PATH, {"rsd-to-sheet", dir / "new.rsd", out + "/s.png"}, o);
        if (!fs::exists(fired)) break;
        if (r.exited && r.status == 1) {
          EXPECT_TRUE(folder_of(out) == old_pair) << testing::PrintToString(names_in(out));
        }
        const RunResult next = run(CELCONV_PATH, {"sheet-to-rsd", out + "/s.png", dir / "back.rsd",
                                                  "--frames", out + "/s.png.frames"});
        EXPECT_TRUE(next.exited && next.status == 0) << next;
        const Folder now = folder_of(out);
        EXPECT_TRUE(now == old_pair || now == new_pair) << testing::PrintToString(names_in(out));
      }
    }
  }
}

const Attack kSetAttacks[] = {
    {"SetKilledAtRandomMoments", false, set_killed_at_random_moments},
    {"SetKilledAfterEachStep", false, set_killed_after_each_step},
    {"SetFailingAtEachStep", false, set_failing_at_each_step},
    {"EveryEndingSignalLeavesAWholeSet", false, every_ending_signal_leaves_a_whole_set},
    {"SetUnderTheFileSizeLimit", false, set_under_the_file_size_limit},
    {"SheetAndListAtEachStep", false, sheet_and_list_at_each_step},
};

INSTANTIATE_TEST_SUITE_P(SetsAttacks, AttackTest, ::testing::ValuesIn(kSetAttacks), attack_name);

}  // namespace
