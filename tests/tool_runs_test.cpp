// The tools' runs as library functions, as other front ends call them: each
// gives, on its own streams, byte for byte what the program prints, the same
// exit status and the same files, for successes, refusals and bad command
// lines alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "tools/convert/celconv.h"
#include "tools/tilt/tilt.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

using Captured = base::MemoryStream;

struct Outcome {
  int status;
  std::string out, err;
  Snapshot files;
};

// Inputs the runs work on, put into each run's own folder.
void put_inputs(const TempDir& dir) {
  Bytes palette = byte_pattern(768, 3);
  for (std::uint8_t& level : palette) level &= 63;
  write_bytes(dir / "big.cel", cel_bytes(128, 128, palette, byte_pattern(128 * 128, 1)));
  write_bytes(dir / "small.cel", cel_bytes(32, 32, palette, byte_pattern(32 * 32, 2)));
  write_bytes(dir / "wide.cel", cel_bytes(40, 32, palette, byte_pattern(40 * 32, 4)));
  write_bytes(dir / "short.cel", Bytes{0x19, 0x91, 0x20});
  write_bytes(dir / "junk.png", byte_pattern(100, 5));
}

// The program in a child, then the function in this process, each in a
// folder of its own holding the same inputs, both with it as their working
// folder, so that the file names they print are the same.
using InProcess = std::function<int(std::span<const char* const>, std::FILE*, std::FILE*)>;

std::pair<Outcome, Outcome> both(const std::string& program, const InProcess& function,
                                 const std::vector<std::string>& args) {
  TempDir program_dir, function_dir;
  put_inputs(program_dir);
  put_inputs(function_dir);

  RunOptions options;
  options.cwd = program_dir.path();
  options.capture_stderr = true;
  const RunResult r = run_tool(program, args, options);
  EXPECT_TRUE(r.exited) << r;
  Outcome from_program{r.status, r.out, r.err, snapshot(program_dir.path())};

  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  Captured out, err;
  const fs::path before = fs::current_path();
  fs::current_path(function_dir.path());
  const int status = function(argv, out.stream(), err.stream());
  fs::current_path(before);
  Outcome from_function{status, out.text(), err.text(), snapshot(function_dir.path())};
  return {from_program, from_function};
}

void expect_same(const Outcome& program, const Outcome& function) {
  EXPECT_EQ(function.status, program.status);
  EXPECT_EQ(function.out, program.out);
  EXPECT_EQ(function.err, program.err);
  EXPECT_EQ(differences(program.files, function.files), "");
}

TEST(ToolRuns, TheShearFunctionIsTheProgram) {
  struct Case {
    const char* program;
    std::size_t tile;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {TILTBIG_PATH, tilt::kBigTile, {"big.cel"}, 0},
      {TILTSMALL_PATH, tilt::kSmallTile, {"small.cel"}, 0},
      {TILTBIG_PATH, tilt::kBigTile, {"small.cel"}, 1},     // the other size
      {TILTSMALL_PATH, tilt::kSmallTile, {"wide.cel"}, 1},  // not square
      {TILTSMALL_PATH, tilt::kSmallTile, {"short.cel"}, 1},
      {TILTSMALL_PATH, tilt::kSmallTile, {"missing.cel"}, 1},
      {TILTBIG_PATH, tilt::kBigTile, {}, 1},
      // Every file named is treated, each as if it were the only one.
      {TILTSMALL_PATH, tilt::kSmallTile, {"small.cel", "extra"}, 1},
      {TILTSMALL_PATH, tilt::kSmallTile, {"small.cel", "wide.cel", "small.cel"}, 1},
      {TILTBIG_PATH, tilt::kBigTile, {"big.cel", "--", "big.cel"}, 0},
      {TILTBIG_PATH, tilt::kBigTile, {"--help"}, 0},
      {TILTSMALL_PATH, tilt::kSmallTile, {"small.cel", "--version"}, 0},
      {TILTSMALL_PATH, tilt::kSmallTile, {"-x", "small.cel"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.program << " on " << (c.args.empty() ? "" : c.args[0]));
    const auto [program, function] = both(
        c.program,
        [&](auto args, std::FILE* out, std::FILE* err) {
          return tilt::run_tilt(c.tile, args, out, err);
        },
        c.args);
    EXPECT_EQ(program.status, c.status) << program.out;
    expect_same(program, function);
  }
}

TEST(ToolRuns, TheShearRefusesATileSizeNoProgramCouldHave) {
  for (std::size_t size : {std::size_t{0}, std::size_t{256}}) {
    Captured out, err;
    const char* const args[] = {"any.cel"};
    EXPECT_EQ(tilt::run_tilt(size, args, out.stream(), err.stream()), 1);
    EXPECT_EQ(out.text(), "Unsupported tile size\n");
  }
}

TEST(ToolRuns, TheConverterFunctionIsTheProgram) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--help"}, celconv::kSucceeded},
      {{"--version"}, celconv::kSucceeded},
      {{"info", "small.cel"}, celconv::kSucceeded},
      {{"cel-to-png", "small.cel", "small.png"}, celconv::kSucceeded},
      {{"rsd-to-cels", "--palette", "missing.pal", "any.rsd", "out"}, celconv::kFailed},
      {{"png-to-cel", "junk.png", "out.cel"}, celconv::kFailed},
      {{"info", "missing.cel"}, celconv::kFailed},
      {{}, celconv::kBadCommandLine},
      {{"tilt", "small.cel"}, celconv::kBadCommandLine},
      {{"cel-to-png", "small.cel"}, celconv::kBadCommandLine},
      {{"cel-to-png", "--palette", "p.pal", "small.cel", "x.png"}, celconv::kBadCommandLine},
      {{"rsd-to-cels", "in.rsd", "out", "--palette"}, celconv::kBadCommandLine},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE("celconv" + line);
    const auto [program, function] = both(CELCONV_PATH, celconv::run_celconv, c.args);
    EXPECT_EQ(program.status, c.status) << program.err;
    expect_same(program, function);
  }
}

}  // namespace
