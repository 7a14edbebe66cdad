// The writers attacked: the library's save routines and the tools, against
// links and FIFOs planted by another user, locks held by someone reading,
// a conversion that rewrites its own input while another run changes it,
// two creators of one name, a pipe for a name, a folder that only grows,
// and a failure at each call the file layer makes.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "rasterlib/rasterlib.h"
#include "support/attacks.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

constexpr std::size_t kSavedCel = 800 + 8 * 8;  // what save_file writes

// The three library writers, each on one name; the child's status is 0
// when the writer reported failure, 1 when success, and it is ended by
// SIGALRM if the writer hangs.
struct LibraryWriter {
  const char* kind;
  std::function<int(const char*)> save;
};
std::vector<LibraryWriter> library_writers() {
  static rasterlib::SPRITE sprite;
  if (sprite.spr == nullptr) sprite.allocate(8, 8);
  static const std::uint8_t palette[768] = {7, 8, 9};
  return {{"save_CEL", [](const char* n) { return int{rasterlib::save_CEL(&sprite, n)}; }},
          {"save_RSD", [](const char* n) { return int{rasterlib::save_RSD(&sprite, 1, n)}; }},
          {"save_PAL", [](const char* n) { return int{rasterlib::save_PAL(palette, n)}; }}};
}
int save_in_child(const LibraryWriter& w, const std::string& name) {
  return in_child([&] {
    alarm(10);
    return w.save(name.c_str());
  });
}

// A process of the unprivileged user (or this one's, without root).
pid_t as_nobody(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (running_as_root()) {
      const auto user = unprivileged_user();
      if (!user || setgroups(0, nullptr) != 0 || setresgid(user->gid, user->gid, user->gid) != 0 ||
          setresuid(user->uid, user->uid, user->uid) != 0) {
        _exit(1);
      }
    }
    body();
    _exit(0);
  }
  return pid;
}

struct Killed {
  pid_t pid;
  ~Killed() {
    kill(pid, SIGKILL);
    wait_for(pid);
  }
};

// What a FIFO's reader holds now, without waiting.
Bytes drain(int fd) {
  Bytes got;
  std::uint8_t block[4096];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) got.insert(got.end(), block, block + n);
  return got;
}

// Starts `argv` with standard output and error going to files.
pid_t spawn(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    alarm(60);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

std::string text_of(const std::string& path) {
  const Bytes b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

// ------------------------------------------------------------- the attacks

// Another user's link in a sticky folder, to a root-only FIFO that someone
// reads (standing for any device): the library's writers must not follow it.
void library_writers_and_a_planted_link_to_a_fifo(const TempDir& dir) {
  make_victim(dir);
  const std::string fifo = dir / "private/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string sticky = sticky_folder(dir);
  plant_link(fifo, sticky + "/dev.cel");
  for (const LibraryWriter& w : library_writers()) {
    SCOPED_TRACE(w.kind);
    const int status = save_in_child(w, sticky + "/dev.cel");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_EQ(drain(reader).size(), 0u) << "written through another user's link";
  close(reader);
  EXPECT_TRUE(fs::is_symlink(sticky + "/dev.cel"));
}

// The same link turned between /dev/null and a root-only file as fast as
// the other user can: no call may ever write the file.
void library_writers_and_a_link_flipping_under_them(const TempDir& dir) {
  const std::string victim = make_victim(dir);
  const FileState before = state_of(victim);
  const std::string sticky = sticky_folder(dir);
  const std::string name = sticky + "/x.cel";
  const pid_t flipper = as_nobody([&] {
    const std::string spare = sticky + "/.spare";
    for (unsigned i = 0;; ++i) {
      unlink(spare.c_str());
      if (symlink(i % 2 ? victim.c_str() : "/dev/null", spare.c_str()) != 0) _exit(1);
      rename(spare.c_str(), name.c_str());
    }
  });
  const Killed stop{flipper};
  while (!fs::is_symlink(name)) usleep(1000);
  const auto writers = library_writers();
  for (int call = 0; call < 300; ++call) {
    const int status = save_in_child(writers[call % 3], name);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  }
  EXPECT_TRUE(state_of(victim) == before) << "the root-only file was written";
}

// A FIFO that no one reads is refused at once; one that is read gets the
// whole file.
void library_writers_on_a_fifo(const TempDir& dir) {
  const std::string fifo = dir / "f.cel";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const LibraryWriter& w : library_writers()) {
    SCOPED_TRACE(w.kind);
    const int status = save_in_child(w, fifo);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "hung or wrote: " << status;
  }
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int status = save_in_child(library_writers()[0], fifo);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  EXPECT_EQ(drain(reader).size(), kSavedCel);
  close(reader);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"f.cel"});
}

// A reader's shared lock, or anyone's exclusive one, held on for good: each
// writer waits a bounded time and then says why it did not write.
void locks_held_by_another_program(const TempDir& dir) {
  const std::string file = dir / "t.cel";
  const Bytes input = tile(128);
  fs::permissions(dir.path(), fs::perms(0755));
  for (const int kind : {LOCK_SH, LOCK_EX}) {
    const char* holder = kind == LOCK_SH ? "a shared lock" : "an exclusive lock";
    SCOPED_TRACE(holder);
    write_bytes(file, input);
    chmod(file.c_str(), 0644);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t locker = as_nobody([&] {
      const int fd = open(file.c_str(), O_RDONLY);
      if (fd < 0 || flock(fd, kind) != 0) _exit(1);
      (void)!write(ready[1], "x", 1);
      pause();
    });
    const Killed stop{locker};
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);

    struct Writer {
      std::vector<std::string> argv;
      const char* line;  // its line on standard output, if it prints one
    };
    const std::vector<Writer> writers = {
        {{TILTBIG_PATH, file}, "Could not write to file\n"},
        {{GREYOUT_PATH, file}, "Could not write to file\n"},
        {{CELCONV_PATH, "png-to-cel", file, file}, ""},
        {{SAVE_FILE_PATH, "cel", file}, ""},
    };
    std::vector<pid_t> runs;
    for (std::size_t i = 0; i < writers.size(); ++i) {
      runs.push_back(spawn(writers[i].argv, dir / ("out" + std::to_string(i)),
                           dir / ("err" + std::to_string(i))));
    }
    for (std::size_t i = 0; i < writers.size(); ++i) {
      SCOPED_TRACE(writers[i].argv[0]);
      const int status = wait_for(runs[i]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
      const std::string out = text_of(dir / ("out" + std::to_string(i)));
      const std::string err = text_of(dir / ("err" + std::to_string(i)));
      EXPECT_EQ(out, writers[i].line);
      if (writers[i].argv[0] != SAVE_FILE_PATH) {
        EXPECT_NE(err.find("is locked by another program (" + std::string(holder)),
                  std::string::npos)
            << err;
      }
      fs::remove(dir / ("out" + std::to_string(i)));
      fs::remove(dir / ("err" + std::to_string(i)));
    }
    EXPECT_EQ(read_bytes(file), input);
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"t.cel"});
}

// celconv rewriting its own input while tiltbig shears the file: whichever
// runs first, the result holds both changes.
void conversion_in_place_beside_another_run(const TempDir& dir) {
  const std::string file = dir / "t.cel";
  const std::string pal = dir / "rev.pal";
  const Bytes input = tile(128);
  Bytes reversed(768);
  for (std::size_t i = 0; i < 256; ++i) {
    std::copy_n(input.begin() + 32 + 3 * static_cast<long>(255 - i), 3, reversed.begin() + 3 * i);
  }
  write_bytes(pal, reversed);
  const std::vector<std::string> convert = {CELCONV_PATH, "png-to-cel", file,
                                            file,         "--palette",  pal};
  std::vector<Bytes> both;
  for (const bool tilt_first : {true, false}) {
    write_bytes(file, input);
    for (int step = 0; step < 2; ++step) {
      const bool tilt = (step == 0) == tilt_first;
      ASSERT_EQ(wait_for(tilt ? start({TILTBIG_PATH, file}) : start(convert)), 0);
    }
    both.push_back(read_bytes(file));
  }
  ASSERT_NE(both[0], input);
  int lost = 0;
  for (int round = 0; round < 40; ++round) {
    write_bytes(file, input);
    const pid_t a = start({TILTBIG_PATH, file});
    const pid_t b = start(convert);
    EXPECT_EQ(wait_for(a), 0);
    EXPECT_EQ(wait_for(b), 0);
    const Bytes now = read_bytes(file);
    lost += now != both[0] && now != both[1];
  }
  EXPECT_EQ(lost, 0) << "runs whose result holds only one of the two changes";
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"rev.pal", "t.cel"}));
}

// Two programs saving under one new name at once: both succeed, one after
// the other.
void two_creators_of_one_name(const TempDir& dir) {
  constexpr int kNames = 200;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> savers;
  for (int who = 0; who < 2; ++who) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);
      const auto writer = library_writers()[0];
      int failed = 0;
      for (int i = 0; i < kNames; ++i) {
        // Built by appending: GCC 12's optimiser misreads "n" + std::string
        // as an overlapping copy (-Wrestrict).
        std::string name = "n";
        name += std::to_string(i);
        name += ".cel";
        failed += writer.save((dir / name).c_str()) != 1;
      }
      _exit(failed > 255 ? 255 : failed);
    }
    savers.push_back(pid);
  }
  close(go[0]);
  close(go[1]);  // both start at once
  for (pid_t pid : savers) {
    const int status = wait_for(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << " calls failed";
  }
  EXPECT_EQ(names_in(dir.path()).size(), std::size_t{kNames}) << "a temporary was left";
}

// /dev/stdout when standard output is a pipe: the library writes the pipe;
// the converter, which writes only files, says so truly.
void standard_output_that_is_a_pipe(const TempDir& dir) {
  const RunResult saved = run(SAVE_FILE_PATH, {"cel", "/dev/stdout"});
  EXPECT_TRUE(saved.exited && saved.status == 0) << saved;
  EXPECT_EQ(saved.out.size(), kSavedCel);
  write_bytes(dir / "x.cel", tile(8));
  const RunResult r = run(CELCONV_PATH, {"cel-to-png", dir / "x.cel", "/dev/stdout"});
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_EQ(r.err.find("does not exist"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
}

// A folder whose entries may be added but never removed or renamed: a
// rewrite is refused with nothing left behind, a new file still appears.
void append_only_folder(const TempDir& dir) {
  const std::string folder = dir / "grows";
  fs::create_directory(folder);
  const std::string file = folder + "/t.cel";
  const Bytes input = tile(128);
  write_bytes(file, input);
  if (std::system(("chattr +a '" + folder + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +a is not available for " << folder;
  }
  struct Unset {
    std::string folder;
    ~Unset() { (void)!std::system(("chattr -a '" + folder + "'").c_str()); }
  } unset{folder};
  const RunResult r = run(TILTBIG_PATH, {file});
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_EQ(r.out, "Could not write to file\n");
  const int status = save_in_child(library_writers()[0], file);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"t.cel"}) << "a temporary was left";
  EXPECT_EQ(read_bytes(file), input);
  const RunResult made = run(CELCONV_PATH, {"cel-to-png", file, folder + "/t.png"});
  EXPECT_TRUE(made.exited && made.status == 0) << made;
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"t.cel", "t.png"}));
}

// Each call that the file layer makes failing in turn, in every way of
// writing: a tool's rewrite, the converter's new file and rewrite of its
// own input, the library's replacement and its write into a FIFO. The
// target is the old file or the whole new one, any temporary left is
// named, and a failure is never silent.
void a_failure_at_each_call(const TempDir& dir) {
#ifdef KIT_SANITIZED
  GTEST_SKIP() << "the preloaded shim cannot come before the sanitizers' runtime";
#endif
  write_bytes(dir / "x.cel", tile(8));
  write_bytes(dir / "p.pal", six_bit_palette(9));
  const std::string fifo = dir / "f.cel";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int keep_open = open(fifo.c_str(), O_WRONLY);  // so that reads never see an end
  struct Scenario {
    const char* name;
    std::vector<std::string> argv;
    std::string target;  // empty: the FIFO
    Bytes before;
  };
  const std::string t = dir / "t.cel";
  const std::vector<Scenario> scenarios = {
      {"tiltbig", {TILTBIG_PATH, t}, t, tile(128)},
      {"celconv to a new file",
       {CELCONV_PATH, "cel-to-png", dir / "x.cel", dir / "n.png"},
       dir / "n.png",
       {}},
      {"celconv in place",
       {CELCONV_PATH, "png-to-cel", t, t, "--palette", dir / "p.pal"},
       t,
       tile(8, 3)},
      {"save_CEL", {SAVE_FILE_PATH, "cel", t}, t, tile(16)},
      {"save_CEL into a FIFO", {SAVE_FILE_PATH, "cel", fifo}, "", {}},
  };
  const char* const calls[] = {"fsync",    "flock",     "fstat",    "fstatat", "linkat",
                               "renameat", "renameat2", "unlinkat", "close",   "dup",
                               "write",    "openat",    "fcntl"};
  const std::string fired = dir / "fired";
  for (const Scenario& s : scenarios) {
    // The whole result, from a run with no fault.
    if (!s.target.empty()) {
      if (s.before.empty())
        fs::remove(s.target);
      else
        write_bytes(s.target, s.before);
    }
    ASSERT_EQ(wait_for(start(s.argv)), 0) << s.name;
    const Bytes result = s.target.empty() ? drain(reader) : read_bytes(s.target);
    const std::vector<std::string> names = names_in(dir.path());
    for (const char* call : calls) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(s.name) + ", " + call + " call " + std::to_string(nth));
        ASSERT_LT(nth, 2000) << "the calls never end";
        if (!s.target.empty()) {
          if (s.before.empty())
            fs::remove(s.target);
          else
            write_bytes(s.target, s.before);
        }
        fs::remove(fired);
        RunOptions o;
        o.timeout_seconds = 20;
        o.environment = {std::string("LD_PRELOAD=") + FAULT_SHIM_PATH,
                         "RASTERKIT_FAULT=" + std::string(call) + " " + std::to_string(nth) + " 5",
                         "RASTERKIT_FAULT_FIRED=" + fired};
        const RunResult r = run(s.argv[0].c_str(), {s.argv.begin() + 1, s.argv.end()}, o);
        const bool hit = fs::exists(fired);
        fs::remove(fired);
        ASSERT_TRUE(r.exited) << r;
        const Bytes now = s.target.empty()       ? drain(reader)
                          : fs::exists(s.target) ? read_bytes(s.target)
                                                 : Bytes{};
        if (s.target.empty()) {
          EXPECT_TRUE(r.status != 0 || now == result) << "a partial write reported whole";
        } else {
          EXPECT_TRUE(now == s.before || now == result) << "a mix of " << now.size() << " bytes";
          if (r.status == 0) {
            EXPECT_TRUE(now == result) << r;
          }
        }
        if (r.status != 0 && s.argv[0] != SAVE_FILE_PATH) {
          EXPECT_NE(r.err, "") << r;
        }
        EXPECT_EQ(r.err.find("someone else replaced"), std::string::npos) << r;
        if (std::string(call) == "fsync" && hit) {
          EXPECT_EQ(r.status, 1) << "a failed sync not told";
          if (now == result && !s.target.empty() && s.argv[0] != SAVE_FILE_PATH) {
            EXPECT_NE(r.err.find("could not be synced"), std::string::npos) << r;
          }
        }
        // Nothing beside the target unless the failure names it.
        for (const std::string& n : names_in(dir.path())) {
          if (std::find(names.begin(), names.end(), n) != names.end()) continue;
          EXPECT_NE(r.err.find(n), std::string::npos) << n << " left unnamed; " << r;
          fs::remove(dir / n);
        }
        if (!hit) break;
      }
    }
  }
  close(keep_open);
  close(reader);
}

const Attack kWriterAttacks[] = {
    {"LibraryWritersAndAPlantedLinkToAFifo", true, library_writers_and_a_planted_link_to_a_fifo},
    {"LibraryWritersAndALinkFlippingUnderThem", true,
     library_writers_and_a_link_flipping_under_them},
    {"LibraryWritersOnAFifo", false, library_writers_on_a_fifo},
    {"LocksHeldByAnotherProgram", false, locks_held_by_another_program},
    {"ConversionInPlaceBesideAnotherRun", false, conversion_in_place_beside_another_run},
    {"TwoCreatorsOfOneName", false, two_creators_of_one_name},
    {"StandardOutputThatIsAPipe", false, standard_output_that_is_a_pipe},
    {"AppendOnlyFolder", true, append_only_folder},
    {"AFailureAtEachCall", false, a_failure_at_each_call},
};

INSTANTIATE_TEST_SUITE_P(WriterAttacks, AttackTest, ::testing::ValuesIn(kWriterAttacks),
                         attack_name);

}  // namespace
