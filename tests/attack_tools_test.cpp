// The tools attacked through the names of the files they are given: a name
// is the user's to choose, and may hold a newline, an escape sequence or
// bytes that are not UTF-8. Every program shows such a name in its messages
// as the converter does (base/quote.h), so that the name can neither split a
// message into lines a script would misread nor reach the terminal as a
// control sequence; the historic line on standard output stays as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/attacks.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

struct Program {
  const char* name;
  const char* path;
};

const Program kFileTools[] = {
    {"tiltbig", TILTBIG_PATH}, {"tiltsmall", TILTSMALL_PATH}, {"greyout", GREYOUT_PATH}};

// Runs every program on a file called `name` that is not there (and the
// viewer and the demo on one they cannot read or write), in `dir`, and
// checks that each message shows the name as `shown`.
void names_are_quoted(const TempDir& dir, const std::string& name, const std::string& shown) {
  RunOptions in_dir;
  in_dir.cwd = dir.path();
  for (const Program& tool : kFileTools) {
    const RunResult r = run(tool.path, {name}, in_dir);
    EXPECT_TRUE(r.exited && r.status == 1) << tool.name << ": " << r;
    EXPECT_EQ(r.out, "Could not open file\n") << tool.name;
    EXPECT_EQ(r.err, std::string(tool.name) + ": " + shown + ": No such file or directory\n");
  }
  // The shear tools and greyout on one file that is there but wrong: the
  // line on standard output is the one the tool has always printed.
  write_bytes(dir / name, Bytes{'n', 'o', 't', ' ', 'a', ' ', 'C', 'E', 'L'});
  for (const Program& tool : kFileTools) {
    const RunResult r = run(tool.path, {name}, in_dir);
    EXPECT_TRUE(r.exited && r.status == 1) << tool.name << ": " << r;
    EXPECT_TRUE(r.out.starts_with("Not a ")) << tool.name << ": " << r.out;
    EXPECT_TRUE(r.err.starts_with(std::string(tool.name) + ": " + shown + ": ")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }

  const RunResult viewed = run(RASTERVIEW_PATH, {"--still", "--", name}, in_dir);
  EXPECT_TRUE(viewed.exited && viewed.status == 1) << viewed;
  EXPECT_TRUE(viewed.err.starts_with("rasterview: " + shown + ": ")) << viewed.err;
  EXPECT_EQ(viewed.err.find('\n'), viewed.err.size() - 1) << viewed.err;

  // A screenshot named for a folder cannot be written.
  fs::remove(dir / name);
  fs::create_directory(dir / name);
  write_bytes(dir / "tile.cel", tile(8));
  const RunResult shot =
      run(RASTERVIEW_PATH, {"--still", "--screenshot", name, "tile.cel"}, in_dir);
  EXPECT_TRUE(shot.exited && shot.status == 1) << shot;
  EXPECT_EQ(shot.err, "rasterview: " + shown + ": the screenshot could not be written\n");

  const RunResult demo = run(RASTERDEMO_PATH, {"--screenshot", name}, in_dir);
  EXPECT_TRUE(demo.exited && demo.status == 1) << demo;
  EXPECT_EQ(demo.err, "rasterdemo: could not write " + shown + "\n");
}

// 1. A newline: "a<newline>b.cel" would otherwise print as two lines, the
// second looking like a message of its own.
void a_newline_in_a_name(const TempDir& dir) {
  names_are_quoted(dir, "a\nb.cel", "'a'$'\\n''b.cel'");
}

// 2. An escape sequence, which a terminal would obey: here one that turns
// the text red.
void an_escape_sequence_in_a_name(const TempDir& dir) {
  names_are_quoted(dir, "\x1b[31mred.cel", "$'\\033''[31mred.cel'");
}

// 3. A byte that is not UTF-8 (Latin-1's e acute), which a terminal shows
// as garbage or takes as the start of a longer sequence.
void a_byte_not_utf8_in_a_name(const TempDir& dir) {
  names_are_quoted(dir, "caf\xe9.cel", "'caf'$'\\351''.cel'");
}

// 4. An escape sequence in an option the tool does not know, which the
// message repeats.
void an_escape_sequence_in_an_option(const TempDir&) {
  for (const Program& tool : kFileTools) {
    const RunResult r = run(tool.path, {"-\x1b[2J", "a.cel"});
    EXPECT_TRUE(r.exited && r.status == 2) << tool.name << ": " << r;
    EXPECT_EQ(r.err, std::string(tool.name) + ": unknown option '-'$'\\033''[2J'\nTry '" +
                         tool.name + " --help'.\n");
  }
}

// The in-place tools under a file size limit (ulimit -f) smaller than the
// tile they rewrite: the write that crosses it fails as a full disk would,
// rather than the kernel's SIGXFSZ ending the run with a temporary left
// behind. The tile stays as it was and the folder holds nothing new.
void a_file_size_limit_below_the_tile(const TempDir& dir) {
  for (const Program& tool : kFileTools) {
    SCOPED_TRACE(tool.name);
    const std::string file = dir / "tile.cel";
    const Bytes before = tile(std::string(tool.name) == "tiltsmall" ? 32 : 128);
    write_bytes(file, before);
    const std::string out = dir / "out.txt";
    const rlimit limit{1024, 1024};  // below even the small tile's 1,824 bytes
    const int status = in_child([&] {
      signal(SIGXFSZ, SIG_DFL);
      const int fd = open(out.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
      if (fd < 0 || dup2(fd, 1) < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) return 126;
      execl(tool.path, tool.path, file.c_str(), static_cast<char*>(nullptr));
      return 127;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(read_bytes(out),
              (Bytes{'C', 'o', 'u', 'l', 'd', ' ', 'n', 'o', 't', ' ', 'w', 'r',
                     'i', 't', 'e', ' ', 't', 'o', ' ', 'f', 'i', 'l', 'e', '\n'}));
    EXPECT_EQ(read_bytes(file), before);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"out.txt", "tile.cel"}));
  }
}

const Attack kToolAttacks[] = {
    {"AFileSizeLimitBelowTheTile", false, a_file_size_limit_below_the_tile},
    {"ANewlineInAFileName", false, a_newline_in_a_name},
    {"AnEscapeSequenceInAFileName", false, an_escape_sequence_in_a_name},
    {"AByteNotUtf8InAFileName", false, a_byte_not_utf8_in_a_name},
    {"AnEscapeSequenceInAnOption", false, an_escape_sequence_in_an_option},
};

using testsupport::attack_name;
using testsupport::AttackTest;

INSTANTIATE_TEST_SUITE_P(ToolAttacks, AttackTest, ::testing::ValuesIn(kToolAttacks), attack_name);

}  // namespace
