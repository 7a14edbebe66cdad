// tiltbig and tiltsmall run as a user runs them, on files in a temporary
// directory: the shear itself, the fixed output header, the refusal of
// anything but an N x N tile, and the file left whole on every failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// One of the two programs under test and what it must produce. n is the side of the square tile it
// accepts, and also the number of runs after which every row is back where it began.
struct Tool {
  const char* name;
  const char* path;
  std::size_t n;
  std::uint8_t header[16];  // the first 16 bytes every output starts with
};
// Numbers in the headers are little-endian: 0x80, 0 is a width or height of 128, and 0, 0x40, 0, 0
// is a pixel count of 0x4000 = 16384 = 128 * 128. The small tool has 32 and 0x0400 = 1024 in the
// same places.
const Tool kTools[] = {
    {"tiltbig", TILTBIG_PATH, 128, {0x19, 0x91, 0x80, 0, 0x80, 0, 0, 0, 0, 0, 8, 0, 0, 0x40, 0, 0}},
    {"tiltsmall",
     TILTSMALL_PATH,
     32,
     {0x19, 0x91, 0x20, 0, 0x20, 0, 0, 0, 0, 0, 8, 0, 0, 0x04, 0, 0}},
};

// Where the pixels start: 32 header bytes and 256 palette entries of 3 bytes, 32 + 768 = 800.
constexpr std::size_t kPixels = 800;

// 17184 bytes for n = 128 and 1824 for n = 32.
std::size_t output_length(std::size_t n) {
  return kPixels + n * n;
}

// Values distinct along each row (167 is odd, n <= 256), each row offset from
// the one above, so that any wrong rotation or row order shows.
Bytes tile_pattern(std::size_t n) {
  Bytes t(n * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) t[i * n + j] = static_cast<std::uint8_t>(j * 167 + i * 13);
  return t;
}
Bytes palette_pattern() {
  return byte_pattern(768, 5);
}

// A well-formed input for the tool of side n. The refusal and header cases start from it and spoil
// or alter one thing, so that nothing else can explain the result.
Bytes tile_file(std::size_t n) {
  auto side = static_cast<std::uint16_t>(n);
  return cel_bytes(side, side, palette_pattern(), tile_pattern(n));
}

// The shear by its definition: output pixel j of row i is input pixel
// (j - i) mod n. Everything before the pixels is kept.
Bytes sheared(const Bytes& file, std::size_t n) {
  // The loops read from the input and write to the copy, so no pixel is read after being
  // overwritten. Adding n before subtracting i keeps the unsigned sum from wrapping: for n = 32,
  // row 3, pixel 1 comes from (1 + 32 - 3) % 32 = 30.
  Bytes out = file;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      out[kPixels + i * n + j] = file[kPixels + i * n + (j + n - i) % n];
  return out;
}

// Parameters print as their names in test logs.
void PrintTo(const Tool& t, std::ostream* os) {
  *os << t.name;
}

// GoogleTest puts this at the end of the test's name, so it must be unique within a suite and hold
// only letters, digits and underscores. The same goes for the names in the case tables.
std::string tool_name(const ::testing::TestParamInfo<Tool>& info) {
  return info.param.name;
}

// Serves each suite that combines a tool with a table of cases; Case needs only a name member. It
// gives, for instance, tiltbig_AsWritten.
template <typename Case>
std::string tool_and_case_name(const ::testing::TestParamInfo<std::tuple<Tool, Case>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

// The mode is set by chmod after writing, so the umask has no say in it and a mode without write
// permission does not hinder the writing. A failed assertion here ends only this helper, not the
// test that called it.
void make_file(const std::string& path, const Bytes& content, mode_t mode) {
  write_bytes(path, content);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// --- The shear and the output ------------------------------------------------

class TiltTest : public ::testing::TestWithParam<Tool> {
 protected:
  // GoogleTest builds a new fixture for each test, so each one starts with an empty directory of
  // its own.
  TempDir dir;
};

// Checks three rows by index arithmetic written out here, then all rows against sheared, so a
// mistake in that helper cannot hide the same mistake in the tool.
TEST_P(TiltTest, RotatesEachRowRightByItsIndex) {
  const Tool& tool = GetParam();
  const std::size_t n = tool.n;
  const std::string file = dir / "tile.cel";
  const Bytes input = tile_file(n);
  write_bytes(file, input);

  RunResult r = run_tool(tool.path, {file});
  // Success is silent: anything on standard output fails the test even with status 0.
  ASSERT_TRUE(r.exited && r.status == 0 && r.out.empty()) << r;

  const Bytes output = read_bytes(file);
  ASSERT_EQ(output.size(), output_length(n));
  // Rows 0, 1 and n - 1 by hand: unchanged, right by one, left by one.
  const std::uint8_t* in = input.data() + kPixels;
  // Row 1 starts at index n. With n = 32, its first output pixel, 32, is the input row's last, 63,
  // and output pixels 33 to 63 are input pixels 32 to 62.
  const std::uint8_t* out = output.data() + kPixels;
  EXPECT_EQ(Bytes(out, out + n), Bytes(in, in + n));
  EXPECT_EQ(out[n], in[2 * n - 1]);
  EXPECT_EQ(Bytes(out + n + 1, out + 2 * n), Bytes(in + n, in + 2 * n - 1));
  // Moving right by n - 1 in a row of n is the same as moving left by one, so the first input
  // pixel ends up last.
  const std::size_t last = (n - 1) * n;
  EXPECT_EQ(Bytes(out + last, out + last + n - 1), Bytes(in + last + 1, in + last + n));
  EXPECT_EQ(out[last + n - 1], in[last]);
  // And every row.
  std::ostringstream wrong_rows;
  // Collects the numbers of all wrong rows, so that one failure message shows the pattern of the
  // error instead of only its first row.
  const Bytes expected = sheared(input, n);
  for (std::size_t i = 0; i < n; ++i)
    if (!std::equal(out + i * n, out + i * n + n, expected.data() + kPixels + i * n))
      wrong_rows << " " << i;
  EXPECT_EQ(wrong_rows.str(), "");
}

// Each run moves row i by i, so n runs move it by i * n, a multiple of the row length, which is no
// move at all. The whole file is compared, so the header and palette must survive every run as
// well.
TEST_P(TiltTest, NRunsGiveBackTheFirstTile) {
  const Tool& tool = GetParam();
  const std::string file = dir / "tile.cel";
  const Bytes input = tile_file(tool.n);
  write_bytes(file, input);
  for (std::size_t run = 0; run < tool.n; ++run) {
    RunResult r = run_tool(tool.path, {file});
    ASSERT_TRUE(r.exited && r.status == 0) << "run " << run << " " << r;
  }
  EXPECT_EQ(read_bytes(file), input);
}

// The limit mechanism of the write-failure cases below lets a run through
// when the output fits, so those cases fail for the reason they claim.
TEST_P(TiltTest, FileSizeLimitOfExactlyTheOutputLengthSuffices) {
  const Tool& tool = GetParam();
  const std::string file = dir / "tile.cel";
  write_bytes(file, tile_file(tool.n));
  RunOptions limited;
  // The smallest limit that still lets the complete output be written, 1824 bytes for n = 32. The
  // last failure case sets it one byte lower.
  limited.file_size_limit = output_length(tool.n);
  RunResult r = run_tool(tool.path, {file}, limited);
  ASSERT_TRUE(r.exited && r.status == 0) << r;
  EXPECT_EQ(read_bytes(file), sheared(tile_file(tool.n), tool.n));
}

INSTANTIATE_TEST_SUITE_P(BothSizes, TiltTest, ::testing::ValuesIn(kTools), tool_name);

// --- Whatever the input header held, the output header is fixed ---------------

struct HeaderCase {
  const char* name;
  // Edits a valid file in place before the tool sees it. A plain function pointer is enough
  // because the lambdas in the table capture nothing.
  void (*alter)(Bytes& file);
};
const HeaderCase kHeaderCases[] = {
    {"AsWritten", [](Bytes&) {}},
    {"NonzeroPositions",
     [](Bytes& f) {
       // Low byte first, so x becomes 0x1234 and y 0xFFFF.
       f[6] = 0x34, f[7] = 0x12;  // x
       f[8] = 0xFF, f[9] = 0xFF;  // y
     }},
    {"OtherDepthCompressionAndSize",
     [](Bytes& f) {
       // These fields disagree with the picture, yet the tool must accept the file: the test
       // expects status 0 and the usual header for this case too.
       f[10] = 4, f[11] = 1;
       f[12] = 0xEF, f[13] = 0xBE, f[14] = 0xAD, f[15] = 0xDE;
     }},
    {"ReservedBytesSet",
     [](Bytes& f) {
       // Gives bytes 0xB0 to 0xBF. None is zero, so a reserved byte copied from the input would
       // show in the output.
       for (std::size_t i = 16; i < 32; ++i) f[i] = static_cast<std::uint8_t>(0xA0 + i);
     }},
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << c.name;
}

// Runs every header case with both tools. The altered fields leave the magic bytes, width and
// height alone, which is why none of these inputs is refused.
class TiltHeaderTest : public ::testing::TestWithParam<std::tuple<Tool, HeaderCase>> {
 protected:
  TempDir dir;
};

// Takes the output apart at offsets 16, 32 and 800, so that a failure tells which section is
// wrong.
TEST_P(TiltHeaderTest, OutputIsTheFixedHeaderThePaletteAndTheShearedTile) {
  const auto& [tool, c] = GetParam();
  const std::string file = dir / "tile.cel";
  Bytes input = tile_file(tool.n);
  c.alter(input);
  write_bytes(file, input);

  RunResult r = run_tool(tool.path, {file});
  ASSERT_TRUE(r.exited && r.status == 0 && r.out.empty()) << r;

  const Bytes output = read_bytes(file);
  ASSERT_EQ(output.size(), output_length(tool.n));
  EXPECT_EQ(Bytes(output.begin(), output.begin() + 16), Bytes(tool.header, tool.header + 16));
  EXPECT_EQ(Bytes(output.begin() + 16, output.begin() + 32), Bytes(16, 0));
  EXPECT_EQ(Bytes(output.begin() + 32, output.begin() + kPixels), palette_pattern());
  // This copy still carries the altered input header, so only its part from the pixels on is
  // compared.
  const Bytes expected = sheared(input, tool.n);
  EXPECT_EQ(Bytes(output.begin() + kPixels, output.end()),
            Bytes(expected.begin() + kPixels, expected.end()));
}

INSTANTIATE_TEST_SUITE_P(BothSizes, TiltHeaderTest,
                         ::testing::Combine(::testing::ValuesIn(kTools),
                                            ::testing::ValuesIn(kHeaderCases)),
                         tool_and_case_name<HeaderCase>);

// --- Replacing the file: names, links, owner and permission bits kept --------

struct Placed {
  // What a case hands back after creating its files: the command line and options to run with, and
  // which files must come out sheared.
  std::vector<std::string> args;
  RunOptions options;
  // Used as a key into the snapshot, so it has to name the real file and not a link to it.
  std::string rewritten;            // path, relative to the directory, of the file that changes
  std::string also_rewritten = {};  // a second one, when two are named
};
struct ReplacementCase {
  const char* name;
  // Creates the files in dir with the given content, and must do so before the test takes its
  // snapshot.
  Placed (*place)(const TempDir& dir, const Bytes& content);
};
const ReplacementCase kReplacementCases[] = {
    {"PlainName",
     [](const TempDir& d, const Bytes& content) {
       make_file(d / "tile.cel", content, 0644);
       return Placed{{d / "tile.cel"}, {}, "tile.cel"};
     }},
    {"RelativeNamePrivateFile",
     [](const TempDir& d, const Bytes& content) {
       make_file(d / "tile.cel", content, 0600);
       RunOptions in_dir;
       // The bare file name resolves only because the child changes to this directory first;
       // run_tool has already made the program's own path absolute.
       in_dir.cwd = d.path();
       return Placed{{"tile.cel"}, in_dir, "tile.cel"};
     }},
    {"SymlinkToAnotherDirectory",
     [](const TempDir& d, const Bytes& content) {
       fs::create_directory(d / "art");
       make_file(d / "art/tile.cel", content, 0640);
       // A link's relative target is resolved from the directory that holds the link. The file
       // behind it is the one expected to change, so a tool that put a new file in place of the
       // link would fail.
       fs::create_symlink("art/tile.cel", d / "link.cel");
       return Placed{{d / "link.cel"}, {}, "art/tile.cel"};
     }},
    {"LongestPossibleName",
     [](const TempDir& d, const Bytes& content) {
       // 251 + 4 = 255 characters. A temporary file named by adding anything to this name would be
       // too long to create.
       const std::string name = std::string(251, 't') + ".cel";  // NAME_MAX characters
       make_file(d / name, content, 0604);
       return Placed{{d / name}, {}, name};
     }},
    {"OwnedByAnotherUser",
     [](const TempDir& d, const Bytes& content) {
       make_file(d / "tile.cel", content, 0664);
       // Only root can give a file away; the owner must then survive root's run.
       if (running_as_root()) {
         std::optional<User> other = unprivileged_user();
         // Without root or such a user the file keeps its present owner, and the case still checks
         // the mode.
         if (other) (void)!chown((d / "tile.cel").c_str(), other->uid, other->gid);
       }
       return Placed{{d / "tile.cel"}, {}, "tile.cel"};
     }},
    // Each file named is rewritten as if it were the only one; "--" lets a
    // name begin with a dash.
    {"EveryNamedFile",
     [](const TempDir& d, const Bytes& content) {
       make_file(d / "tile.cel", content, 0644);
       make_file(d / "-v", content, 0600);
       RunOptions in_dir;
       in_dir.cwd = d.path();
       // The "--" is needed because "-v" would otherwise be taken as an option. Both files get the
       // same content and different modes, so a mode carried over from one to the other shows.
       return Placed{{"tile.cel", "--", "-v"}, in_dir, "tile.cel", "-v"};
     }},
};

void PrintTo(const ReplacementCase& c, std::ostream* os) {
  *os << c.name;
}

class TiltReplacementTest : public ::testing::TestWithParam<std::tuple<Tool, ReplacementCase>> {
 protected:
  TempDir dir;
};

// Builds the expected directory from a snapshot taken before the run, changing only the content of
// the named files. Any other difference fails, including a temporary file left behind.
TEST_P(TiltReplacementTest, OnlyTheContentOfTheNamedFileChanges) {
  const auto& [tool, c] = GetParam();
  const Bytes input = tile_file(tool.n);
  const Placed placed = c.place(dir, input);
  Snapshot expected = snapshot(dir.path());
  // Checked first because indexing with an unknown name could add an entry, and the mistake in the
  // case would then look like one in the tool.
  ASSERT_EQ(expected.count(placed.rewritten), 1u);
  expected[placed.rewritten].content = sheared(input, tool.n);
  if (!placed.also_rewritten.empty()) {
    ASSERT_EQ(expected.count(placed.also_rewritten), 1u);
    expected[placed.also_rewritten].content = sheared(input, tool.n);
  }

  RunResult r = run_tool(tool.path, placed.args, placed.options);
  ASSERT_TRUE(r.exited && r.status == 0 && r.out.empty()) << r;
  EXPECT_EQ(differences(expected, snapshot(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(BothSizes, TiltReplacementTest,
                         ::testing::Combine(::testing::ValuesIn(kTools),
                                            ::testing::ValuesIn(kReplacementCases)),
                         tool_and_case_name<ReplacementCase>);

// --- Input that is not an N x N CEL is refused, the file untouched -------------

std::string dims(std::size_t w, std::size_t h) {
  return std::to_string(w) + " x " + std::to_string(h);
}
// The expected message when the file cannot be recognised as a CEL at all: empty, cut off within
// the fields that give its size, or with the wrong magic bytes.
std::string not_cel(std::size_t n) {
  return "Not a CEL file: a " + dims(n, n) + " CEL file was expected";
}
// The expected message for a readable header with other dimensions; the width comes first.
std::string wrong_picture(std::size_t n, std::size_t w, std::size_t h) {
  return "Not a " + dims(n, n) + " CEL file: the picture is " + dims(w, h);
}
// The expected message when the dimensions are right and the length is not. It names the required
// length, 1824 for n = 32.
std::string wrong_length(std::size_t n) {
  return "Not a " + dims(n, n) + " CEL file: the file is not " + std::to_string(output_length(n)) +
         " bytes long";
}
// A complete CEL of any size, its pixel data matching its header, so that only the dimensions can
// be the reason for refusal. The largest side used is 128 + 256 = 384, well within 16 bits.
// Callers pass 160 - n for the other tool's size: 160 - 128 = 32 and 160 - 32 = 128.
Bytes cel_of(std::size_t w, std::size_t h) {
  return cel_bytes(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), palette_pattern(),
                   byte_pattern(w * h, 7));
}

// Content and message are functions of n, so one table serves both tools.
struct RefusalCase {
  const char* name;
  Bytes (*content)(std::size_t n);
  std::string (*message)(std::size_t n);
};
const RefusalCase kRefusalCases[] = {
    {"EmptyFile", [](std::size_t) { return Bytes{}; }, not_cel},
    {"EndsInsideTheHeight",
     [](std::size_t n) {
       Bytes f = tile_file(n);
       // Keeps the magic bytes, the width and only the low byte of the height, which takes up
       // bytes 4 and 5.
       f.resize(5);
       return f;
     },
     not_cel},
    {"MagicBytesSwapped",
     [](std::size_t n) {
       Bytes f = tile_file(n);
       // Right if the two bytes were read as one number in the wrong order, so this pins down the
       // byte order of the magic.
       f[0] = 0x91, f[1] = 0x19;
       return f;
     },
     not_cel},
    {"TileOfTheOtherSize", [](std::size_t n) { return cel_of(160 - n, 160 - n); },
     [](std::size_t n) { return wrong_picture(n, 160 - n, 160 - n); }},
    {"OneColumnMore", [](std::size_t n) { return cel_of(n + 1, n); },
     [](std::size_t n) { return wrong_picture(n, n + 1, n); }},
    // Matches N in its low byte, so a reader of one byte would take it.
    {"HeightWithHighByteSet", [](std::size_t n) { return cel_of(n, n + 256); },
     [](std::size_t n) { return wrong_picture(n, n, n + 256); }},
    {"OneByteShort",
     [](std::size_t n) {
       Bytes f = tile_file(n);
       f.pop_back();
       return f;
     },
     wrong_length},
    {"OneByteMore",
     [](std::size_t n) {
       Bytes f = tile_file(n);
       f.push_back(0x5A);
       return f;
     },
     wrong_length},
    {"HeaderAndPaletteOnly",
     [](std::size_t n) {
       Bytes f = tile_file(n);
       // Exactly 800 bytes: the header is valid and the pixels are missing altogether, so the
       // length is what must be reported.
       f.resize(kPixels);
       return f;
     },
     wrong_length},
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class TiltRefusalTest : public ::testing::TestWithParam<std::tuple<Tool, RefusalCase>> {
 protected:
  TempDir dir;
};

// A refusal exits with status 1 and prints its one line on standard output. The snapshots before
// and after must match, so the tool may not leave another file behind either.
TEST_P(TiltRefusalTest, SaysWhatIsWrongAndLeavesTheFileAsItWas) {
  const auto& [tool, c] = GetParam();
  write_bytes(dir / "tile.cel", c.content(tool.n));
  const Snapshot before = snapshot(dir.path());

  RunResult r = run_tool(tool.path, {dir / "tile.cel"});
  // A program that could not be started has an error text. Stopping here keeps that from being
  // reported as a wrong status or message.
  ASSERT_TRUE(r.error.empty()) << r;
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_EQ(r.out, c.message(tool.n) + "\n");
  EXPECT_EQ(differences(before, snapshot(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(BothSizes, TiltRefusalTest,
                         ::testing::Combine(::testing::ValuesIn(kTools),
                                            ::testing::ValuesIn(kRefusalCases)),
                         tool_and_case_name<RefusalCase>);

// --- Files that cannot be read or replaced: one message, nothing changed ------

const char kCannotOpen[] = "Could not open file";
// Expected when the input could be read and is valid but its replacement could not be made,
// whether through permissions or lack of room.
const char kCannotWrite[] = "Could not write to file";

// The command line and options for one failing run; the files it needs are already in the
// directory when this is returned.
struct Prepared {
  std::vector<std::string> args;
  RunOptions options;
};
// Root may read and write files whatever their mode, so the permission cases need another user.
// When the suite is not run by root, run_tool leaves the user as it is.
RunOptions unprivileged() {
  RunOptions o;
  o.unprivileged = true;
  return o;
}
// The limit counts the size of a file the child writes, and a write past it fails with an error
// the tool can report; run_tool has the signal ignored that would otherwise end the child.
RunOptions size_limit(std::uint64_t bytes) {
  RunOptions o;
  o.file_size_limit = bytes;
  return o;
}

// One way for a run to fail after which the directory must be as it was. prepare receives n
// because the files must be valid for the tool: a wrong size would be refused for another reason.
struct FailureCase {
  const char* name;
  const char* message;
  Prepared (*prepare)(const TempDir& dir, std::size_t n);
};
const FailureCase kFailureCases[] = {
    {"NoArgument", kCannotOpen,
     [](const TempDir& d, std::size_t n) {
       // Not named on the command line, but present, so the snapshot would show if the tool picked
       // up a file by itself.
       make_file(d / "tile.cel", tile_file(n), 0644);
       RunOptions in_dir;
       in_dir.cwd = d.path();
       return Prepared{{}, in_dir};
     }},
    {"MissingFile", kCannotOpen,
     [](const TempDir& d, std::size_t) {
       return Prepared{{d / "missing.cel"}, {}};
     }},
    {"NameOfADirectory", kCannotOpen,
     [](const TempDir& d, std::size_t) {
       fs::create_directory(d / "tile.cel");
       return Prepared{{d / "tile.cel"}, {}};
     }},
    {"UnreadableFile", kCannotOpen,
     [](const TempDir& d, std::size_t n) {
       d.open_to_all();
       // Mode 0200 lets the owner write but not read. The directory is opened first so that an
       // unprivileged child can reach the file and fails on the file itself.
       make_file(d / "tile.cel", tile_file(n), 0200);
       return Prepared{{d / "tile.cel"}, unprivileged()};
     }},
    // The directory is open to the user, so only the file's own mode stands
    // between the rename and the file.
    {"ReadOnlyFile", kCannotWrite,
     [](const TempDir& d, std::size_t n) {
       d.open_to_all();
       make_file(d / "tile.cel", tile_file(n), 0444);
       return Prepared{{d / "tile.cel"}, unprivileged()};
     }},
    {"SymlinkToReadOnlyFile", kCannotWrite,
     [](const TempDir& d, std::size_t n) {
       d.open_to_all();
       make_file(d / "tile.cel", tile_file(n), 0444);
       // The link can be followed by anyone, so the refusal has to come from the mode of the file
       // it leads to.
       fs::create_symlink("tile.cel", d / "link.cel");
       return Prepared{{d / "link.cel"}, unprivileged()};
     }},
    {"DirectoryNotWritable", kCannotWrite,
     [](const TempDir& d, std::size_t n) {
       d.open_to_all();
       fs::create_directory(d / "art");
       make_file(d / "art/tile.cel", tile_file(n), 0666);
       // Done last, since the file could not be created in the directory afterwards without root.
       // The file itself is writable by all, so only the directory stands in the way. TempDir
       // gives the owner full access again when it cleans up.
       fs::permissions(d / "art", fs::perms(0555));
       return Prepared{{d / "art/tile.cel"}, unprivileged()};
     }},
    {"NoRoomForAnyByte", kCannotWrite,
     [](const TempDir& d, std::size_t n) {
       make_file(d / "tile.cel", tile_file(n), 0644);
       // Even the first byte fails, so the tool must notice an error when nothing at all has been
       // written.
       return Prepared{{d / "tile.cel"}, size_limit(0)};
     }},
    {"RoomForPartOfThePalette", kCannotWrite,
     [](const TempDir& d, std::size_t n) {
       make_file(d / "tile.cel", tile_file(n), 0644);
       // Byte 100 lies in the palette, 68 bytes after the 32-byte header, so the write breaks off
       // partway through the output.
       return Prepared{{d / "tile.cel"}, size_limit(100)};
     }},
    {"RoomForAllButTheLastByte", kCannotWrite,
     [](const TempDir& d, std::size_t n) {
       make_file(d / "tile.cel", tile_file(n), 0644);
       // 1823 bytes for n = 32. A tool that did not check its final write or flush would leave a
       // file one byte short and report success.
       return Prepared{{d / "tile.cel"}, size_limit(output_length(n) - 1)};
     }},
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class TiltFailureTest : public ::testing::TestWithParam<std::tuple<Tool, FailureCase>> {
 protected:
  TempDir dir;
};

// Each case must give status 1, its one message and an unchanged directory. The snapshot is taken
// after prepare, so the files and modes set up there count as the starting state.
TEST_P(TiltFailureTest, PrintsOneMessageAndChangesNothing) {
  const auto& [tool, c] = GetParam();
  const Prepared prepared = c.prepare(dir, tool.n);
  // Has to come before the run: without a user to switch to, run_tool returns an error and never
  // starts the tool.
  if (prepared.options.unprivileged && !unprivileged_user())
    GTEST_SKIP() << "running as root and there is no user \"nobody\" to run as";
  const Snapshot before = snapshot(dir.path());

  RunResult r = run_tool(tool.path, prepared.args, prepared.options);
  ASSERT_TRUE(r.error.empty()) << r;
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_EQ(r.out, std::string(c.message) + "\n");
  EXPECT_EQ(differences(before, snapshot(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(BothSizes, TiltFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kTools),
                                            ::testing::ValuesIn(kFailureCases)),
                         tool_and_case_name<FailureCase>);

}  // namespace

// --- Many files in one run ------------------------------------------------------

namespace {

// Several files or options on one command line. These tests also capture standard error, where the
// tool names the file and the reason, while standard output carries the short messages.
class TiltManyFilesTest : public ::testing::TestWithParam<Tool> {
 protected:
  TempDir dir;
};

TEST_P(TiltManyFilesTest, EachFileIsTreatedAsIfItWereAlone) {
  const Tool& tool = GetParam();
  const Bytes tile = tile_file(tool.n);
  // 40 x 32 fits neither tool. Its height is right for the small one, so there the width alone
  // must lead to the refusal.
  const Bytes wide = cel_bytes(40, 32, palette_pattern(), byte_pattern(40 * 32, 1));
  make_file(dir / "a.cel", tile, 0644);
  make_file(dir / "wide.cel", wide, 0644);
  make_file(dir / "b.cel", tile, 0644);
  RunOptions options;
  options.cwd = dir.path();
  options.capture_stderr = true;

  // The good files stand first and last, with a missing and a wrong one between them, so b.cel is
  // sheared only if the tool goes on after a failure.
  RunResult r = run_tool(tool.path, {"a.cel", "missing.cel", "wide.cel", "b.cel"}, options);
  // One failed file is enough for status 1, although two of the four were rewritten.
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  const std::string n = std::to_string(tool.n);
  EXPECT_EQ(r.out,
            "Could not open file\nNot a " + n + " x " + n + " CEL file: the picture is 40 x 32\n");
  // The messages must come in the order of the arguments, and the two good files must add nothing.
  EXPECT_EQ(r.err, std::string(tool.name) + ": missing.cel: No such file or directory\n" +
                       tool.name + ": wide.cel: the tile must be " + n + " x " + n +
                       " pixels; this picture is 40 x 32\n");
  EXPECT_EQ(read_bytes(dir / "a.cel"), sheared(tile, tool.n));
  EXPECT_EQ(read_bytes(dir / "b.cel"), sheared(tile, tool.n));
  EXPECT_EQ(read_bytes(dir / "wide.cel"), wide);

  // All of them good: status 0, nothing printed.
  r = run_tool(tool.path, {"a.cel", "b.cel"}, options);
  EXPECT_TRUE(r.exited && r.status == 0 && r.out.empty() && r.err.empty()) << r << r.err;
  // b.cel was already sheared by the first run, so row i has now moved by 2 * i in all.
  EXPECT_EQ(read_bytes(dir / "b.cel"), sheared(sheared(tile, tool.n), tool.n));
}

// Four runs share one snapshot, compared at the end, so a file changed by any of them fails the
// test.
TEST_P(TiltManyFilesTest, HelpVersionAndUnknownOptionsTouchNoFile) {
  const Tool& tool = GetParam();
  make_file(dir / "a.cel", tile_file(tool.n), 0644);
  const Snapshot before = snapshot(dir.path());
  RunOptions options;
  options.cwd = dir.path();
  options.capture_stderr = true;

  // The file comes before the option and must still be left alone, so the tool has to look through
  // all its arguments before it starts on the first file.
  RunResult help = run_tool(tool.path, {"a.cel", "--help"}, options);
  EXPECT_TRUE(help.exited && help.status == 0) << help;
  // rfind with position 0 can match only at the start, so this checks how the help begins and
  // leaves the rest of it free.
  EXPECT_EQ(help.out.rfind(std::string("Usage: ") + tool.name + " FILE...\n", 0), 0u) << help.out;
  RunResult version = run_tool(tool.path, {"--version"}, options);
  EXPECT_TRUE(version.exited && version.status == 0) << version;
  EXPECT_EQ(version.out, std::string(tool.name) + " " + KIT_VERSION + "\n");
  RunResult unknown = run_tool(tool.path, {"-q", "a.cel"}, options);
  // Status 2 sets a wrong command line apart from status 1 for a file that failed, and the
  // complaint goes to standard error alone.
  EXPECT_TRUE(unknown.exited && unknown.status == 2 && unknown.out.empty()) << unknown;
  EXPECT_NE(unknown.err.find("unknown option '-q'"), std::string::npos) << unknown.err;
  // With no file named, standard output has the same message as for a file that cannot be opened,
  // and only standard error gives the real reason.
  RunResult none = run_tool(tool.path, {}, options);
  EXPECT_EQ(none.out, "Could not open file\n");
  EXPECT_EQ(none.err, std::string(tool.name) + ": no file named; try '" + tool.name + " --help'\n");
  EXPECT_EQ(differences(before, snapshot(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(BothSizes, TiltManyFilesTest, ::testing::ValuesIn(kTools), tool_name);

}  // namespace
