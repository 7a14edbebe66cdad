// The emulated PC's inputs and outputs attacked: input scripts that never
// end, never arrive or name frames out of reach, screenshot folders made
// through a planted link, and screenshots and recordings on a full disk.
// Each runs the example game (arrows) as a user would, or the machine in a
// child with its address space bounded.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "pc/devices.h"
#include "pc/input_script.h"
#include "pc/machine.h"
#include "pc/run_ended.h"
#include "support/attacks.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

void write_text(const std::string& path, const std::string& text) {
  write_bytes(path, bytes_of(text));
}

// arrows, playing `script`, with more settings.
RunResult play(const std::string& script, std::vector<std::string> environment,
               unsigned timeout_seconds = 60) {
  RunOptions o;
  environment.push_back("PCEMU_INPUT=" + script);
  o.environment = environment;
  o.timeout_seconds = timeout_seconds;
  return run(ARROWS_PATH, {}, o);
}

// How many lines of standard error start with `head`, and how many do not.
std::pair<int, int> lines_starting(const std::string& err, const std::string& head) {
  std::pair<int, int> n{0, 0};
  for (std::size_t at = 0; at < err.size();) {
    std::size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    (err.compare(at, head.size(), head) == 0 ? n.first : n.second) += 1;
    at = end + 1;
  }
  return n;
}

// The machine set up from PCEMU_INPUT=`script` in a child whose address
// space is bounded: 0 when the script is taken, 1 when it is refused with
// `refusal` in its message, 2 otherwise, 3 when memory ran out.
int apply_script_bounded(const std::string& script, const char* refusal) {
  return in_child([&] {
    const rlimit limit{std::size_t{512} << 20, std::size_t{512} << 20};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 4;
    setenv("PCEMU_INPUT", script.c_str(), 1);
    try {
      pc::Machine m;
      pc::apply_environment(m);
      return m.input_can_arrive() ? 0 : 2;
    } catch (const pc::RunEnded& ended) {
      return refusal != nullptr && std::strstr(ended.what(), refusal) != nullptr ? 1 : 2;
    } catch (const std::bad_alloc&) {
      return 3;
    }
  });
}

bool address_space_can_be_bounded() {
#if defined(__SANITIZE_ADDRESS__)
  return false;  // the sanitizer's shadow memory needs more than any bound
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

// An endless device as the script: read no further than a script can be,
// and refused.
void endless_script(const TempDir&) {
  if (!address_space_can_be_bounded()) GTEST_SKIP() << "address space bounded by the sanitizer";
  const int status = apply_script_bounded("/dev/zero", "holds more than 16 MiB");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
}

// Megabytes of typed text, the longest lines a script may have: they cost
// memory as text, not as four key events a character.
void script_typing_megabytes(const TempDir& dir) {
  if (!address_space_can_be_bounded()) GTEST_SKIP() << "address space bounded by the sanitizer";
  const std::string script = dir / "typing.txt";
  const std::string line =
      "+1 type " + std::string(pc::kScriptLongestLine - 8, 'A') + "\n";  // Shift and A each
  std::string text;
  for (int i = 0; i < 128; ++i) text += line;
  write_text(script, text);
  const int status = apply_script_bounded(script, nullptr);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A FIFO as the script, with no one to write it: read as empty at once, so
// the run ends for want of input instead of waiting in open.
void script_is_a_fifo_without_a_writer(const TempDir& dir) {
  const std::string fifo = dir / "script.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const RunResult r = play(fifo, {}, 20);
  EXPECT_TRUE(r.exited && r.status == pc::kInputEndedStatus) << r;
  EXPECT_NE(r.err.find("was played through at frame 0"), std::string::npos) << r.err;
}

// Frames no run can reach, however written: refused with the line named,
// where the run would wait for them for ever (or wrap round to frame 3).
void frames_beyond_reach(const TempDir& dir) {
  const struct {
    const char* script;
    const char* refusal;
  } cases[] = {
      {"18446744073709551615 key esc\n", "line 1: frame 18446744073709551615 is beyond frame"},
      {"5 key right\n+18446744073709551614 key esc\n",
       "line 2: frame +18446744073709551614 is beyond frame"},
      {"1 key right\n4000000000 key esc\n", "line 2: frame 4000000000 is beyond frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string script = dir / "far.txt";
    write_text(script, c.script);
    const RunResult r = play(script, {}, 20);
    EXPECT_TRUE(r.exited && r.status == pc::kBadInputScriptStatus) << r;
    EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
  }
}

// PCEMU_SCREENSHOTS through a link that another user planted in a shared
// sticky folder, pointing into a folder of root's: no folder is made there,
// the link is named, and the run fails.
void screenshot_folder_through_a_planted_link(const TempDir& dir) {
  const std::string sticky = sticky_folder(dir);
  const std::string private_folder = dir / "private";
  fs::create_directory(private_folder);
  fs::permissions(private_folder, fs::perms(0700));
  plant_link(private_folder, sticky + "/shots");
  const std::string script = dir / "esc.txt";
  write_text(script, "1 key esc\n");
  for (const char* below : {"/shots/run", "/shots"}) {
    SCOPED_TRACE(below);
    const RunResult r = play(script, {"PCEMU_SCREENSHOTS=" + sticky + below});
    EXPECT_TRUE(r.exited && r.status == pc::kOutputFailedStatus) << r;
    EXPECT_EQ(lines_starting(r.err, "pcemu: no screenshots: "), std::make_pair(1, 0)) << r.err;
    EXPECT_NE(r.err.find(": shots is a symbolic link in a sticky"), std::string::npos) << r.err;
    EXPECT_EQ(names_in(private_folder), std::vector<std::string>{});
  }
  // The same folder, reached by a link of the user's own, is made and used.
  fs::remove(sticky + "/shots");
  fs::create_directory_symlink(private_folder, sticky + "/shots");
  const RunResult r = play(script, {"PCEMU_SCREENSHOTS=" + sticky + "/shots/run"});
  EXPECT_TRUE(r.exited && r.status == 0) << r;
  EXPECT_EQ(names_in(private_folder + "/run").size(), 3u);
}

// Every output of a run on a file system that is really full: each fails
// with its line, the files there before are left as they were, and the run
// fails so that a comparison after it does not read a stale picture.
void outputs_on_a_full_file_system(const TempDir& dir) {
  const std::string mnt = dir / "small";
  fs::create_directory(mnt);
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{mnt};
  fs::create_directory(mnt + "/shots");
  write_text(mnt + "/arrows.png", "the picture of an earlier run");
  write_text(mnt + "/session.txt", "1 key esc\n");
  const std::string script = dir / "arrows.txt";
  write_text(script, "5 key right\n+1 screenshot " + mnt + "/arrows.png\n+1 key esc\n");
  {
    std::FILE* f = std::fopen((mnt + "/filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const Bytes block(4096, 1);
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
  }
  const struct {
    std::string setting, line;
  } cases[] = {
      {"", "pcemu: could not write screenshot " + mnt + "/arrows.png: No space left on device"},
      {"PCEMU_SCREENSHOTS=" + mnt + "/shots", "pcemu: could not write screenshot "},
      {"PCEMU_RECORD=" + mnt + "/session.txt",
       "pcemu: could not write the input recording " + mnt + "/session.txt: No space left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    std::vector<std::string> env;
    if (!c.setting.empty()) env.push_back(c.setting);
    const RunResult r = play(script, env);
    EXPECT_TRUE(r.exited && r.status == pc::kOutputFailedStatus) << r;
    EXPECT_GE(lines_starting(r.err, c.line).first, 1) << r.err;
    EXPECT_EQ(lines_starting(r.err, "pcemu: could not write ").second, 0) << r.err;
    EXPECT_EQ(read_bytes(mnt + "/arrows.png"), bytes_of("the picture of an earlier run"));
    EXPECT_EQ(names_in(mnt + "/shots"), std::vector<std::string>{});
  }
  EXPECT_EQ(read_bytes(mnt + "/session.txt"), bytes_of("1 key esc\n"));
}

const Attack kMachineAttacks[] = {
    {"EndlessScript", false, endless_script},
    {"ScriptTypingMegabytes", false, script_typing_megabytes},
    {"ScriptIsAFifoWithoutAWriter", false, script_is_a_fifo_without_a_writer},
    {"FramesBeyondReach", false, frames_beyond_reach},
    {"ScreenshotFolderThroughAPlantedLink", true, screenshot_folder_through_a_planted_link},
    {"OutputsOnAFullFileSystem", true, outputs_on_a_full_file_system},
};

INSTANTIATE_TEST_SUITE_P(MachineAttacks, AttackTest, ::testing::ValuesIn(kMachineAttacks),
                         attack_name);

}  // namespace
