// make_example_tile writes a tile that the shear tools accept and visibly
// change, and never leaves a half-written file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using namespace testsupport;

// Runs the tile maker as a separate program in a fresh temporary directory and judges it by exit
// status, output and the files it leaves. One suite takes its sizes from kTileCases, checks the
// bytes of the new tile and then runs the shear program for that size over the same file. The
// other takes bad command lines and a file size limit from kFailureCases, and expects a message,
// status 1 and an empty directory. The name in each table row becomes the test's name.
struct TileCase {
  const char* name;
  std::vector<std::string> size_args;
  std::size_t n;
  const char* tilt;
};
// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of
// dumping its bytes.
void PrintTo(const TileCase& c, std::ostream* os) {
  *os << c.name;
}

const TileCase kTileCases[] = {
    {"DefaultSize", {}, 128, TILTBIG_PATH},
    {"Size128", {"128"}, 128, TILTBIG_PATH},
    {"Size32", {"32"}, 32, TILTSMALL_PATH},
};

class MakeExampleTileTest : public ::testing::TestWithParam<TileCase> {
 protected:
  TempDir dir;
};

TEST_P(MakeExampleTileTest, WritesATileThatTheShearVisiblyChanges) {
  const TileCase& c = GetParam();
  const std::size_t n = c.n;
  const std::string file = dir / "example.cel";
  std::vector<std::string> args{file};
  args.insert(args.end(), c.size_args.begin(), c.size_args.end());

  RunResult made = run_tool(MAKE_EXAMPLE_TILE_PATH, args);
  ASSERT_TRUE(made.exited && made.status == 0 && made.out.empty()) << made;
  const Bytes tile = read_bytes(file);
  // The palette ends at byte 800 and one byte per pixel follows: 800 + 16,384 = 17,184 bytes for
  // side 128, and 1,824 for side 32. Being an assertion, it also keeps the iterator ranges below
  // inside the vector.
  ASSERT_EQ(tile.size(), 800 + n * n);
  // Both sizes fit in one byte; a side of 256 would wrap to 0 here.
  const auto side = static_cast<std::uint8_t>(n);
  const Bytes header{0x19, 0x91, side, 0, side, 0, 0, 0, 0, 0, 8, 0};
  EXPECT_EQ(Bytes(tile.begin(), tile.begin() + 12), header);
  EXPECT_TRUE(std::all_of(tile.begin() + 32, tile.begin() + 800, [](std::uint8_t v) {
    return v <= 63;
  })) << "palette levels are 6-bit";

  RunResult tilted = run_tool(c.tilt, {file});
  ASSERT_TRUE(tilted.exited && tilted.status == 0) << tilted;
  // The shear rewrites the file in place, so the comparison is with the bytes read before it ran.
  EXPECT_NE(read_bytes(file), tile);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MakeExampleTileTest, ::testing::ValuesIn(kTileCases),
                         [](const ::testing::TestParamInfo<TileCase>& info) {
                           return std::string(info.param.name);
                         });

struct FailureCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the file's path
  std::optional<std::uint64_t> file_size_limit;
  const char* message;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

const char kUsage[] = "Usage: make_example_tile <file> [128|32]";
// An empty third field means no size limit. The limit of 100 bytes is far below the 17,184 of a
// default tile, so the write cannot complete.
const FailureCase kFailureCases[] = {
    {"NoArgument", {}, {}, kUsage},
    {"OtherSize", {"@", "64"}, {}, kUsage},
    {"TooManyArguments", {"@", "32", "extra"}, {}, kUsage},
    {"AnOptionForAName", {"-x"}, {}, kUsage},
    {"WriteFails", {"@"}, 100, "Could not write to file"},
};

class MakeExampleTileFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  TempDir dir;
};

TEST_P(MakeExampleTileFailureTest, ExplainsAndLeavesNoFile) {
  const FailureCase& c = GetParam();
  std::vector<std::string> args;
  // The directory exists only once the test runs, so the table holds a placeholder and the real
  // path is put in here.
  for (const std::string& a : c.args) args.push_back(a == "@" ? dir / "example.cel" : a);
  RunOptions options;
  // A file made by mistake under a relative name such as -x would land in this directory, where
  // the snapshot below finds it.
  options.cwd = dir.path();
  options.file_size_limit = c.file_size_limit;

  RunResult r = run_tool(MAKE_EXAMPLE_TILE_PATH, args, options);
  ASSERT_TRUE(r.error.empty()) << r;
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_EQ(r.out, std::string(c.message) + "\n");
  EXPECT_EQ(differences({}, snapshot(dir.path())), "");
}

TEST(MakeExampleTile, HelpPrintsTheUsageAndMakesNoFile) {
  TempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  RunResult r = run_tool(MAKE_EXAMPLE_TILE_PATH, {"--help"}, options);
  EXPECT_TRUE(r.exited && r.status == 0) << r;
  EXPECT_EQ(r.out, std::string(kUsage) + "\n");
  EXPECT_EQ(differences({}, snapshot(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, MakeExampleTileFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
