// The kit attacked as a hostile or unlucky user would: each case run for
// real against the built tools and library, and each checking the file left
// behind and the files that must not have been touched. Cases that need a
// second user run it as nobody and need root; without root they skip.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rasterlib/rasterlib.h"
#include "support/attacks.h"
#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// ------------------------------------------------------------- the attacks

// 1. The temporary swapped for a link while the tool writes it. An attacker
// who may write the folder turns every hidden name that appears in it into
// a link to a root-only file; root's runs must never write through one.
void temporary_swapped_for_a_link(const TempDir& dir) {
  const std::string victim = make_victim(dir);
  const FileState before = state_of(victim);
  fs::permissions(dir.path(), fs::perms(0755));
  const std::string shared = dir / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(0777));
  const std::string file = shared + "/g.cel";
  const std::string rsd = shared + "/set.rsd";
  fs::create_directory(dir / "set");
  write_bytes(dir / "set/000.cel", tile(4));

  const auto user = unprivileged_user();
  const pid_t attacker = fork();
  if (attacker == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(user->gid, user->gid, user->gid) != 0 ||
        setresuid(user->uid, user->uid, user->uid) != 0) {
      _exit(1);
    }
    // Told of each new name at once, so as to win the race where it can be
    // won: every hidden name becomes a link to the root-only file.
    const int watch = inotify_init();
    if (watch < 0 || inotify_add_watch(watch, shared.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
      _exit(1);
    }
    alignas(inotify_event) char events[4096];
    for (;;) {
      const ssize_t n = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->len == 0 || e->name[0] != '.') continue;
        const std::string name = shared + "/" + e->name;
        if (unlink(name.c_str()) == 0) (void)!symlink(victim.c_str(), name.c_str());
      }
    }
  }
  struct Stop {
    pid_t pid;
    ~Stop() {
      kill(pid, SIGKILL);
      wait_for(pid);
    }
  } stop{attacker};
  usleep(20000);  // the watch is in place
  for (int round = 0; round < 60; ++round) {
    // Made afresh each time: the attacker may replace any name in the
    // folder, the file's own included, and that is the folder's doing.
    fs::remove(file);
    fs::remove(rsd);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    ASSERT_GE(fd, 0);
    const Bytes content = tile(16, round);
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
    wait_for(start({GREYOUT_PATH, file}));
    wait_for(start({CELCONV_PATH, "dir-to-rsd", dir / "set", rsd}));
  }
  EXPECT_TRUE(state_of(victim) == before) << "the root-only file was written";
}

// 2. Links planted by another user in a sticky world-writable folder.
void converter_output_is_a_planted_link(const TempDir& dir) {
  const std::string victim = make_victim(dir);
  const FileState before = state_of(victim);
  const std::string sticky = sticky_folder(dir);
  write_bytes(dir / "x.cel", tile(8));
  plant_link(victim, sticky + "/out.png");
  const RunResult r = run(CELCONV_PATH, {"cel-to-png", dir / "x.cel", sticky + "/out.png"});
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_NE(r.err.find("sticky"), std::string::npos) << "no reason given: " << r.err;
  EXPECT_TRUE(state_of(victim) == before);
  EXPECT_TRUE(fs::is_symlink(sticky + "/out.png"));
}

void screenshot_name_is_a_planted_link(const TempDir& dir) {
  const std::string victim = make_victim(dir);
  const FileState before = state_of(victim);
  const std::string shots = sticky_folder(dir);
  write_bytes(dir / "g.cel", tile(16));

  // The child waits until every name it may choose has been planted.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(go[1]);
    char c;
    (void)!read(go[0], &c, 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    setenv("PCEMU_SCREENSHOTS", shots.c_str(), 1);
    execl(GREYOUT_PATH, GREYOUT_PATH, (dir / "g.cel").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(go[0]);
  const std::string program = fs::path(GREYOUT_PATH).filename().string();
  std::vector<std::string> planted;
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now; t < now + 4; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (int count = 1; count <= 4; ++count) {
      for (const char* mode : {"03h", "13h"}) {
        for (const char* tail : {"", "-exit"}) {
          char name[160];
          std::snprintf(name, sizeof name, "%s/%s-%s-%d-%04d-%s%s.png", shots.c_str(),
                        program.c_str(), stamp, static_cast<int>(pid), count, mode, tail);
          plant_link(victim, name);
          planted.push_back(name);
        }
      }
    }
  }
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  wait_for(pid);
  EXPECT_TRUE(state_of(victim) == before) << "a screenshot went through a planted link";
  for (const std::string& name : planted) EXPECT_TRUE(fs::is_symlink(name)) << name;
}

void numbered_set_member_is_a_link(const TempDir& dir) {
  write_bytes(dir / "outside.cel", tile(8));
  const FileState before = state_of(dir / "outside.cel");
  write_bytes(dir / "set.rsd", rsd_bytes({{2, 2}, {3, 3}}));
  fs::create_directory(dir / "out");
  fs::create_symlink("../outside.cel", dir / "out/000.cel");
  const RunResult r = run(CELCONV_PATH, {"rsd-to-cels", dir / "set.rsd", dir / "out"});
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_TRUE(state_of(dir / "outside.cel") == before);
  EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{"000.cel"});
}

// 3. Permissions: an ACL, its mask, attributes and set-id bits.
void acl_and_attributes_of_a_rewritten_file(const TempDir& dir) {
  if (system("command -v setfacl >/dev/null && command -v getfacl >/dev/null") != 0) {
    GTEST_SKIP() << "setfacl/getfacl not installed (package acl)";
  }
  const std::string file = dir / "t.cel";
  write_bytes(file, tile(128));
  chmod(file.c_str(), 0600);
  const std::string user = running_as_root() ? "nobody" : std::to_string(getuid());
  if (system(("setfacl -m u:" + user + ":rw " + file + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no ACLs on the file system of " << dir.path();
  }
  const bool attributes = setxattr(file.c_str(), "user.note", "mine", 4, 0) == 0;
  const std::string acl = command_output("getfacl -cp " + file);
  const mode_t mode = state_of(file).mode;
  for (const char* tool : {TILTBIG_PATH, GREYOUT_PATH}) {
    SCOPED_TRACE(tool);
    const RunResult r = run(tool, {file});
    EXPECT_TRUE(r.exited && r.status == 0) << r;
    EXPECT_EQ(command_output("getfacl -cp " + file), acl);
    EXPECT_EQ(state_of(file).mode, mode) << "the ACL mask read as group bits";
    char value[8] = {};
    if (attributes) {
      EXPECT_EQ(getxattr(file.c_str(), "user.note", value, sizeof value), 4);
    }
  }
}

void set_id_file_rewritten_by_another_user(const TempDir& dir) {
  dir.open_to_all();
  const std::string file = dir / "t.cel";
  write_bytes(file, tile(128));
  chmod(file.c_str(), 06666);
  const RunResult r = run(TILTBIG_PATH, {file}, as_other_user());
  ASSERT_TRUE(r.exited && r.status == 0) << r;
  const FileState after = state_of(file);
  EXPECT_EQ(after.uid, unprivileged_user()->uid);
  EXPECT_EQ(after.mode & 07000, 0u) << "set-id bits kept by a file that changed owner";
}

// 4. A numbered set into a folder of an older set, failing half-way: the
// sixth sprite is too large for the file size limit.
void numbered_set_failing_half_way(const TempDir& dir) {
  fs::create_directory(dir / "out");
  std::vector<FileState> before;
  for (int i = 0; i < 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "out/%03d.cel", i);
    write_bytes(dir / name, tile(4, i));
    before.push_back(state_of(dir / name));
  }
  std::vector<std::pair<unsigned, unsigned>> sizes(10, {3, 3});
  sizes[5] = {100, 100};
  write_bytes(dir / "set.rsd", rsd_bytes(sizes));
  RunOptions limited;
  limited.file_size_limit = 5000;
  const RunResult r = run(CELCONV_PATH, {"rsd-to-cels", dir / "set.rsd", dir / "out"}, limited);
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  for (int i = 0; i < 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "out/%03d.cel", i);
    EXPECT_TRUE(state_of(dir / name) == before[i]) << name << " replaced by a failed set";
  }
  EXPECT_EQ(names_in(dir / "out").size(), 10u);
}

// 5. tiltbig and greyout at once on one file, many times: the palette change
// and the shear commute, so the file must end with both.
void two_tools_at_once(const TempDir& dir) {
  const std::string file = dir / "t.cel";
  const Bytes input = tile(128);
  write_bytes(file, input);
  ASSERT_EQ(wait_for(start({TILTBIG_PATH, file})), 0);
  ASSERT_EQ(wait_for(start({GREYOUT_PATH, file})), 0);
  const Bytes both = read_bytes(file);
  int lost = 0;
  for (int round = 0; round < 60; ++round) {
    write_bytes(file, input);
    const pid_t a = start({TILTBIG_PATH, file});
    const pid_t b = start({GREYOUT_PATH, file});
    EXPECT_EQ(wait_for(a), 0);
    EXPECT_EQ(wait_for(b), 0);
    lost += read_bytes(file) != both;
  }
  EXPECT_EQ(lost, 0) << "runs whose result holds only one of the two changes";
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"t.cel"});
}

// 6. The library's writers over an existing file, with no room to finish.
void library_writers_on_a_full_disk(const TempDir& dir) {
  rasterlib::SPRITE sprite;
  ASSERT_TRUE(sprite.allocate(32, 32));
  std::fill(sprite.spr, sprite.spr + 32 * 32, 9);
  const std::uint8_t palette[768] = {1, 2, 3};
  struct Writer {
    const char* name;
    std::function<int(const char*)> save;
  };
  const Writer writers[] = {
      {"a.cel", [&](const char* n) { return int{rasterlib::save_CEL(&sprite, n)}; }},
      {"a.rsd", [&](const char* n) { return int{rasterlib::save_RSD(&sprite, 1, n)}; }},
      {"a.pal", [&](const char* n) { return int{rasterlib::save_PAL(palette, n)}; }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    const std::string file = dir / w.name;
    write_bytes(file, Bytes(600, 0x5A));
    const int status = in_child([&] {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{500, 500};
      setrlimit(RLIMIT_FSIZE, &limit);
      return w.save(file.c_str());
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "reported success";
    EXPECT_EQ(read_bytes(file), Bytes(600, 0x5A)) << "the old file was cut off";
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.cel", "a.pal", "a.rsd"}));
}

// The same, on a file system that is really full: a small tmpfs, when this
// run may mount one.
void tools_on_a_full_file_system(const TempDir& dir) {
  const std::string mnt = dir / "small";
  fs::create_directory(mnt);
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{mnt};
  const std::string file = mnt + "/t.cel";
  write_bytes(file, tile(128));
  const Bytes input = read_bytes(file);
  // Filled up to the last block.
  {
    std::FILE* f = std::fopen((mnt + "/filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const Bytes block(4096, 1);
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
  }
  for (const char* tool : {TILTBIG_PATH, GREYOUT_PATH}) {
    const RunResult r = run(tool, {file});
    EXPECT_TRUE(r.exited && r.status == 1) << r;
    EXPECT_EQ(r.out, "Could not write to file\n");
    EXPECT_EQ(read_bytes(file), input);
  }
  const RunResult r = run(CELCONV_PATH, {"cel-to-png", file, mnt + "/t.png"});
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  // The library's own writer, over the same file.
  rasterlib::SPRITE sprite;
  ASSERT_TRUE(sprite.allocate(128, 128));
  std::fill(sprite.spr, sprite.spr + 128 * 128, 3);
  EXPECT_EQ(rasterlib::save_CEL(&sprite, file.c_str()), 0);
  EXPECT_EQ(read_bytes(file), input);
  EXPECT_EQ(names_in(mnt), (std::vector<std::string>{"filler", "t.cel"}));
}

// 7. Bombs and endless inputs: refused at once, before the memory is taken.
void png_bomb(const TempDir& dir) {
  const std::string bomb = dir / "bomb.png";
  write_bomb(bomb, 16384, 11000);  // 180 million pixels in a few dozen KB
  const RunResult r = run(CELCONV_PATH, {"png-to-cel", bomb, dir / "out.cel"});
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_NE(r.err.find("--max-pixels"), std::string::npos) << r.err;
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"bomb.png"});
}

// A header alone claims a 65535 x 65535 picture: refused from what it
// claims, before its 12 GiB are taken, piped or not.
void piped_png_header(const TempDir& dir) {
  const Bytes header = png_header_only(65535, 65535);
  RunOptions piped;
  piped.input = std::string(header.begin(), header.end());
  piped.timeout_seconds = 20;
  const RunResult r = run(CELCONV_PATH, {"png-to-cel", "/dev/stdin", dir / "out.cel"}, piped);
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_NE(r.err.find("damaged PNG"), std::string::npos) << r.err;
  // The same claim in a file long enough to make it is held to the limit.
  Bytes padded = header;
  padded.resize(16 * 1024 * 1024);
  const RunResult big = run(CELCONV_PATH, {"png-to-cel", "/dev/stdin", dir / "out.cel"}, [&] {
    RunOptions o = piped;
    o.input = std::string(padded.begin(), padded.end());
    return o;
  }());
  EXPECT_TRUE(big.exited && big.status == 1) << big;
  EXPECT_NE(big.err.find("--max-pixels"), std::string::npos) << big.err;
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

void endless_device(const TempDir&) {
  RunOptions quick;
  quick.timeout_seconds = 20;
  const RunResult r = run(CELCONV_PATH, {"info", "/dev/zero"}, quick);
  EXPECT_TRUE(r.exited && r.status == 1) << r;
}

void fifo_where_a_file_is_expected(const TempDir& dir) {
  const std::string fifo = dir / "f.cel";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(dir / "set");
  write_bytes(dir / "set/000.cel", tile(4));
  ASSERT_EQ(mkfifo((dir / "set/001.cel").c_str(), 0644), 0);
  RunOptions quick;
  quick.timeout_seconds = 20;
  for (const char* tool : {TILTBIG_PATH, GREYOUT_PATH}) {
    const RunResult r = run(tool, {fifo}, quick);
    EXPECT_TRUE(r.exited && r.status == 1) << tool << " " << r;
    EXPECT_EQ(r.out, "Could not open file\n");
  }
  const RunResult r = run(CELCONV_PATH, {"dir-to-rsd", dir / "set", dir / "out.rsd"}, quick);
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
  const RunResult to = run(CELCONV_PATH, {"cel-to-png", dir / "set/000.cel", fifo}, quick);
  EXPECT_TRUE(to.exited && to.status == 1) << to;
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"f.cel", "set"}));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// 8. SIGINT, SIGTERM and SIGHUP at random moments of a run: the file is the
// old one or the whole new one, nothing is left beside it, and the run ends
// by the signal (or finished before it came).
void signals_at_random_moments(const TempDir& dir) {
  const std::string in = dir / "big.cel";
  write_bytes(in, cel_bytes(1500, 1500, six_bit_palette(3), byte_pattern(1500 * 1500, 4)));
  const std::string out = dir / "big.png";
  const auto begun = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_for(start({CELCONV_PATH, "cel-to-png", in, out})), 0);
  const long run_us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - begun)
                          .count();
  const Bytes whole = read_bytes(out);
  std::mt19937 random(20240613);
  std::uniform_int_distribution<long> delay_us(0, run_us + 1);
  int ended_by_signal = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (int i = 0; i < 12; ++i) {
      SCOPED_TRACE(testing::Message() << strsignal(sig) << " #" << i);
      fs::remove(out);
      const pid_t pid = start({CELCONV_PATH, "cel-to-png", in, out});
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
      kill(pid, sig);
      const int status = wait_for(pid);
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == sig) ||
                  (WIFEXITED(status) && WEXITSTATUS(status) == 0))
          << status;
      ended_by_signal += WIFSIGNALED(status);
      const std::vector<std::string> left = names_in(dir.path());
      if (fs::exists(out)) {
        EXPECT_EQ(left, (std::vector<std::string>{"big.cel", "big.png"}));
        EXPECT_TRUE(read_bytes(out) == whole) << "a part of the output";
      } else {
        EXPECT_EQ(left, std::vector<std::string>{"big.cel"}) << "a temporary was left";
      }
      // Each run judged on its own: whatever one left goes before the next.
      for (const std::string& name : left) {
        if (name != "big.cel") fs::remove(dir / name);
      }
    }
  }
  EXPECT_GT(ended_by_signal, 0) << "no signal came during a run";
}

// 9. The smaller faults.
void standard_output_that_cannot_be_written(const TempDir& dir) {
  RunOptions closed;
  closed.output = RunOptions::Output::kClosedPipe;
  const RunResult r = run(TILTBIG_PATH, {dir / "missing.cel"}, closed);
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  RunOptions full;
  full.output = RunOptions::Output::kFull;
  const RunResult help = run(CELCONV_PATH, {"--help"}, full);
  EXPECT_TRUE(help.exited && help.status == 1) << help;
  EXPECT_NE(help.err.find("standard output"), std::string::npos) << help.err;
}

void messages_give_real_reasons_and_quote_names(const TempDir& dir) {
  write_bytes(dir / "in.cel", tile(8));
  const RunResult empty = run(CELCONV_PATH, {"cel-to-png", dir / "in.cel", ""});
  EXPECT_TRUE(empty.exited && empty.status == 1) << empty;
  EXPECT_EQ(empty.err.find("Success"), std::string::npos) << empty.err;

  const std::string odd = dir / "a\nb\x1b[2J.cel";
  const RunResult r = run(CELCONV_PATH, {"cel-to-png", odd, dir / "out.png"});
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("a'$'\\n''b'$'\\033''[2J.cel'"), std::string::npos) << r.err;
}

void same_condition_same_message(const TempDir& dir) {
  fs::create_directory(dir / "folder.cel");
  const RunResult tilt = run(TILTBIG_PATH, {dir / "folder.cel"});
  const RunResult grey = run(GREYOUT_PATH, {dir / "folder.cel"});
  EXPECT_EQ(tilt.out, "Could not open file\n");
  EXPECT_EQ(grey.out, tilt.out);
}

void window_without_a_display(const TempDir& dir) {
  write_bytes(dir / "g.cel", tile(8));
  RunOptions o;
  o.environment = {"PCEMU_DISPLAY=window", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="};
  const RunResult r = run(GREYOUT_PATH, {dir / "g.cel"}, o);
  EXPECT_TRUE(r.exited && r.status == 0) << r;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.rfind("pcemu: ", 0), 0u) << r.err;
}

void null_sprite_to_the_file_routines(const TempDir& dir) {
  const std::string file = dir / "a.cel";
  write_bytes(file, tile(8));
  EXPECT_EQ(rasterlib::load_CEL(nullptr, file.c_str()), 0);
  EXPECT_EQ(rasterlib::save_CEL(nullptr, file.c_str()), 0);
  EXPECT_EQ(read_bytes(file), tile(8));
}

const Attack kAttacks[] = {
    {"TemporarySwappedForALink", true, temporary_swapped_for_a_link},
    {"ConverterOutputIsAPlantedLink", true, converter_output_is_a_planted_link},
    {"ScreenshotNameIsAPlantedLink", true, screenshot_name_is_a_planted_link},
    {"NumberedSetMemberIsALink", false, numbered_set_member_is_a_link},
    {"AclAndAttributesOfARewrittenFile", false, acl_and_attributes_of_a_rewritten_file},
    {"SetIdFileRewrittenByAnotherUser", true, set_id_file_rewritten_by_another_user},
    {"NumberedSetFailingHalfWay", false, numbered_set_failing_half_way},
    {"TwoToolsAtOnce", false, two_tools_at_once},
    {"LibraryWritersOnAFullDisk", false, library_writers_on_a_full_disk},
    {"ToolsOnAFullFileSystem", true, tools_on_a_full_file_system},
    {"PngBomb", false, png_bomb},
    {"PipedPngHeader", false, piped_png_header},
    {"EndlessDevice", false, endless_device},
    {"FifoWhereAFileIsExpected", false, fifo_where_a_file_is_expected},
    {"SignalsAtRandomMoments", false, signals_at_random_moments},
    {"StandardOutputThatCannotBeWritten", false, standard_output_that_cannot_be_written},
    {"MessagesGiveRealReasonsAndQuoteNames", false, messages_give_real_reasons_and_quote_names},
    {"SameConditionSameMessage", false, same_condition_same_message},
    {"WindowWithoutADisplay", false, window_without_a_display},
    {"NullSpriteToTheFileRoutines", false, null_sprite_to_the_file_routines},
};

}  // namespace

namespace testsupport {

TEST_P(AttackTest, LeavesEveryFileSound) {
  const Attack& a = GetParam();
  if (a.needs_root && !running_as_root()) GTEST_SKIP() << "needs root to act as a second user";
  TempDir dir;
  a.run(dir);
}

}  // namespace testsupport

namespace {
using testsupport::attack_name;
using testsupport::AttackTest;

INSTANTIATE_TEST_SUITE_P(Attacks, AttackTest, ::testing::ValuesIn(kAttacks), attack_name);

}  // namespace
