// The tools under faults that a user's machine can produce: the disk filling
// up at any point of the output, the run killed at any moment, and many runs
// on one file at once. In every case the file is either exactly as it was or
// exactly the complete result, never a mix, never missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

struct Tool {
  const char* name;
  const char* path;
  std::uint16_t width, height;  // of the picture it is given
  bool shears;                  // its result differs from run to run
};
// greyout gets the largest picture it takes, so that its output crosses the
// most boundaries.
const Tool kTools[] = {
    {"tiltbig", TILTBIG_PATH, 128, 128, true},
    {"tiltsmall", TILTSMALL_PATH, 32, 32, true},
    {"greyout", GREYOUT_PATH, 255, 200, false},
};

void PrintTo(const Tool& t, std::ostream* os) {
  *os << t.name;
}
std::string tool_name(const ::testing::TestParamInfo<Tool>& info) {
  return info.param.name;
}

// A palette of levels 0-63 that no tool leaves as it is, and pixels that no
// row rotation leaves as they are.
Bytes input_for(const Tool& t) {
  Bytes palette = byte_pattern(768, 3);
  for (std::uint8_t& level : palette) level &= 0x3F;
  return cel_bytes(t.width, t.height, palette, byte_pattern(std::size_t{t.width} * t.height, 11));
}

// Names in a directory other than `keep`.
std::vector<std::string> others_in(const std::string& dir, const std::string& keep) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename() != keep) names.push_back(e.path().filename().string());
  }
  return names;
}

class ToolFaultTest : public ::testing::TestWithParam<Tool> {
 protected:
  void SetUp() override {
    input_ = input_for(GetParam());
    // The complete result, from a run that nothing disturbs.
    const std::string scratch = dir_ / "reference.cel";
    write_bytes(scratch, input_);
    const RunResult r = run_tool(GetParam().path, {scratch});
    ASSERT_TRUE(r.exited && r.status == 0) << r;
    result_ = read_bytes(scratch);
    fs::remove(scratch);
    ASSERT_NE(result_, input_) << "the run must change the file for the cases to tell";
  }

  TempDir dir_;
  Bytes input_;
  Bytes result_;
};

TEST_P(ToolFaultTest, AWriteFailingAtAnyKibibyteLeavesTheOriginalAndNoTemporary) {
  const std::string file = dir_ / "pic.cel";
  for (std::uint64_t limit = 0;; limit += 1024) {
    SCOPED_TRACE(testing::Message() << "file size limit " << limit);
    write_bytes(file, input_);
    RunOptions options;
    options.file_size_limit = limit;
    const RunResult r = run_tool(GetParam().path, {file}, options);
    EXPECT_EQ(others_in(dir_.path(), "pic.cel"), std::vector<std::string>{});
    if (limit >= result_.size()) {
      EXPECT_TRUE(r.exited && r.status == 0) << r;
      EXPECT_TRUE(read_bytes(file) == result_);
      break;
    }
    EXPECT_TRUE(r.exited && r.status == 1) << r;
    EXPECT_EQ(r.out, "Could not write to file\n");
    EXPECT_TRUE(read_bytes(file) == input_);
  }
}

// Starts the tool on `file` with its output thrown away; returns its pid.
pid_t start(const char* program, const std::string& file) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execl(program, program, file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST_P(ToolFaultTest, KilledAtAnyMomentTheFileIsTheOriginalOrTheWholeResult) {
  const std::string file = dir_ / "pic.cel";
  // How long a run takes here, so that the kills spread over all of it,
  // from before the file is read to after it is replaced.
  write_bytes(file, input_);
  const auto begun = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_for(start(GetParam().path, file)), 0);
  const auto run_us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - begun)
                          .count();

  std::mt19937 random(20240601);  // fixed, so that a failure can be repeated
  std::uniform_int_distribution<long> delay_us(0, 3 * run_us / 2 + 1);
  int originals = 0, results = 0, temporaries = 0;
  for (int kill_no = 0; kill_no < 100; ++kill_no) {
    SCOPED_TRACE(testing::Message() << "kill " << kill_no);
    write_bytes(file, input_);
    const pid_t pid = start(GetParam().path, file);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(pid, SIGKILL);
    wait_for(pid);

    const Bytes now = read_bytes(file);
    ASSERT_TRUE(now == input_ || now == result_) << "a mix of " << now.size() << " bytes";
    (now == input_ ? originals : results) += 1;
    // A killed run cannot remove its temporary; all it may leave is that.
    for (const std::string& name : others_in(dir_.path(), "pic.cel")) {
      EXPECT_EQ(name.rfind(".pic.cel.", 0), 0u) << name;
      fs::remove(dir_ / name);
      ++temporaries;
    }
  }
  RecordProperty("originals", originals);
  RecordProperty("results", results);
  RecordProperty("killed_while_writing", temporaries);
}

// Row i of the tile rotated right by i, `times` times over.
Bytes sheared(const Bytes& file, std::size_t n, std::size_t times) {
  Bytes out = file;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t by = (i * times) % n;
    for (std::size_t j = 0; j < n; ++j) out[800 + i * n + j] = file[800 + i * n + (j + n - by) % n];
  }
  return out;
}

TEST_P(ToolFaultTest, ManyRunsAtOnceLeaveAWholeResult) {
  const Tool& tool = GetParam();
  const std::string file = dir_ / "pic.cel";
  write_bytes(file, input_);
  constexpr int kRounds = 4;
  constexpr int kRunsAtOnce = 12;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::vector<pid_t> runs;
    for (int i = 0; i < kRunsAtOnce; ++i) runs.push_back(start(tool.path, file));
    for (pid_t pid : runs) {
      const int status = wait_for(pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_EQ(others_in(dir_.path(), "pic.cel"), std::vector<std::string>{});

    const Bytes now = read_bytes(file);
    ASSERT_EQ(now.size(), input_.size());
    if (!tool.shears) {
      // greyout's result is its own fixed point: any number of runs give it.
      EXPECT_TRUE(now == result_);
      continue;
    }
    // Each run sheared whatever whole file it found; the header is the fixed
    // one whatever the input held, the palette passes through.
    const std::size_t n = tool.width;
    bool whole = false;
    for (std::size_t times = 0; times < n && !whole; ++times) {
      whole = now == sheared(result_, n, times);
    }
    EXPECT_TRUE(whole) << "not the tile sheared a whole number of times";
  }
}

INSTANTIATE_TEST_SUITE_P(EachTool, ToolFaultTest, ::testing::ValuesIn(kTools), tool_name);

}  // namespace
