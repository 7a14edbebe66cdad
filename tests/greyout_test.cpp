// greyout end to end: the tool run as a separate process on generated CEL
// files, and its run called in-process where the heap has to refuse.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "formats/cel_format.h"
#include "pc/machine.h"
#include "pc/video_bios.h"
#include "rasterlib/rasterlib.h"
#include "tools/greyout/grey_cel.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

struct RunResult {
  int status = -1;
  std::string output;
};

struct User {
  uid_t uid;
  gid_t gid;
};

// Runs greyout with the given arguments, as `user` when one is given.
RunResult run_greyout(const std::vector<std::string>& args, std::optional<User> user = {}) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (user && (setgid(user->gid) != 0 || setuid(user->uid) != 0)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(GREYOUT_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(GREYOUT_PATH, argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  RunResult r;
  char buf[256];
  for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) r.output.append(buf, n);
  close(pipe_fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return r;
}

using Palette = std::array<std::uint8_t, cel::kPaletteSize>;

// A varied palette of levels 0-63, with entry 255 set to `last`.
Palette test_palette(std::array<std::uint8_t, 3> last) {
  Palette p;
  for (std::size_t i = 0; i < p.size(); ++i)
    p[i] = static_cast<std::uint8_t>((i * 29 + i / 3) % 64);
  std::copy(last.begin(), last.end(), p.begin() + 765);
  return p;
}

// A CEL file as some other writer might leave it: position, reserved bytes
// and size field set to anything.
Bytes cel_file(unsigned width, unsigned height, const Palette& palette, std::uint16_t x = 0,
               std::uint16_t y = 0) {
  Bytes f(cel::file_size(width, height), 0xC3);
  cel::write_u16(f.data() + cel::kMagicOffset, cel::kMagic);
  cel::write_u16(f.data() + cel::kWidthOffset, static_cast<std::uint16_t>(width));
  cel::write_u16(f.data() + cel::kHeightOffset, static_cast<std::uint16_t>(height));
  cel::write_u16(f.data() + cel::kXOffset, x);
  cel::write_u16(f.data() + cel::kYOffset, y);
  std::copy(palette.begin(), palette.end(), f.begin() + cel::kPaletteOffset);
  for (std::size_t i = cel::kPixelOffset; i < f.size(); ++i) {
    f[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  }
  return f;
}

// What greyout is to make of an input file: header as save_CEL writes it,
// entries 0-254 grey, entry 255 and the pixels as they were.
Bytes expected_output(const Bytes& input, unsigned width, unsigned height) {
  Bytes out(input);
  const cel::Header h =
      cel::make_header(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
  std::copy(std::begin(h.bytes), std::end(h.bytes), out.begin());
  for (std::size_t k = 0; k < 255; ++k) {
    std::uint8_t* e = out.data() + cel::kPaletteOffset + 3 * k;
    e[0] = e[1] = e[2] = pc::grey_level(e[0], e[1], e[2]);
  }
  return out;
}

class GreyoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/greyout_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    chmod(dir_.c_str(), 0755);
  }
  void TearDown() override {
    rasterlib::far_heap::remove_limit();
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) {
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::vector<std::string> listing(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

TEST_F(GreyoutTest, GreysEntriesBelow255AndKeepsPixelsAndEntry255) {
  struct Case {
    unsigned width, height;
    std::uint16_t x, y;
    std::array<std::uint8_t, 3> last;
  };
  const Case cases[] = {
      {5, 3, 0, 0, {63, 0, 17}},
      {3, 5, 7, 9, {0, 0, 0}},
      {0, 0, 0, 0, {63, 63, 63}},
      {1, 200, 320, 199, {1, 2, 3}},
      {255, 1, 0xFFFF, 1, {40, 50, 60}},
      {159, 199, 0, 0, {5, 0, 63}},  // 31,641 pixels: a file of 32,441 bytes
      {216, 148, 0, 0, {9, 9, 9}},   // 31,968 pixels: a file of 32,768 bytes
      {255, 200, 0, 0, {0, 63, 0}},  // the largest picture that fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const Bytes input = cel_file(c.width, c.height, test_palette(c.last), c.x, c.y);
    write_file(path("pic.cel"), input);
    const RunResult r = run_greyout({path("pic.cel")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    const Bytes output = read_file(path("pic.cel"));
    ASSERT_EQ(output.size(), input.size());
    EXPECT_TRUE(output == expected_output(input, c.width, c.height));
    EXPECT_EQ(Bytes(output.begin() + 797, output.begin() + 800),
              Bytes(c.last.begin(), c.last.end()));
    EXPECT_EQ(listing(dir_), std::vector<std::string>{"pic.cel"});
  }
}

TEST_F(GreyoutTest, FailuresReportOneLineAndLeaveTheFileAsItWas) {
  const Palette pal = test_palette({1, 2, 3});
  Bytes backwards = cel_file(4, 4, pal);
  std::swap(backwards[0], backwards[1]);
  Bytes truncated = cel_file(10, 10, pal);
  truncated.resize(truncated.size() - 1);
  struct Case {
    const char* what;
    std::optional<Bytes> file;  // none: the file does not exist
    std::string line;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, "Could not open file\n"},
      {"magic read backwards", backwards, "Not a CEL file\n"},
      {"shorter than a header", Bytes{0x19, 0x91, 4}, "Not a CEL file\n"},
      {"pixels cut short", truncated, "Not a CEL file\n"},
      {"201 rows", cel_file(2, 201, pal), "Picture is taller than 200 rows\n"},
      {"256 columns", cel_file(256, 2, pal), "Picture is wider than 255 pixels\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file) write_file(path("pic.cel"), *c.file);
    const auto before = listing(dir_);
    const RunResult r = run_greyout({path("pic.cel")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, c.line);
    EXPECT_EQ(listing(dir_), before);
    if (c.file) {
      EXPECT_TRUE(read_file(path("pic.cel")) == *c.file);
    }
    fs::remove(path("pic.cel"));
  }
  const RunResult none = run_greyout({});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.output, "Could not open file\n");
}

// The permission cases need a user the kernel holds to the permission bits.
std::optional<User> unprivileged_user() {
  if (geteuid() != 0) return std::nullopt;
  const passwd* pw = getpwnam("nobody");
  return pw ? User{pw->pw_uid, pw->pw_gid} : User{65534, 65534};
}

TEST_F(GreyoutTest, AFileOrDirectoryTheUserMayNotWriteIsLeftAlone) {
  const std::optional<User> user = unprivileged_user();
  const uid_t owner = user ? user->uid : geteuid();
  const Bytes input = cel_file(6, 4, test_palette({7, 8, 9}));
  struct Case {
    const char* what;
    mode_t file_mode;
    mode_t dir_mode;
  };
  const Case cases[] = {{"read-only file", 0444, 0755}, {"read-only directory", 0644, 0555}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = path(c.what);
    const std::string file = dir + "/pic.cel";
    ASSERT_TRUE(fs::create_directory(dir));
    write_file(file, input);
    // The user owns both, so only the mode bits stand in the way.
    ASSERT_EQ(chown(dir.c_str(), owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chown(file.c_str(), owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
    ASSERT_EQ(chmod(dir.c_str(), c.dir_mode), 0);

    const RunResult r = run_greyout({file}, user);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Could not write to file\n");
    EXPECT_TRUE(read_file(file) == input);
    EXPECT_EQ(listing(dir), std::vector<std::string>{"pic.cel"});
  }
}

// Called in-process, so that the heap can be made to refuse the block.
TEST_F(GreyoutTest, NoMemoryForThePictureLeavesTheFileAndTextMode) {
  pc::machine().reset();
  const Bytes input = cel_file(40, 30, test_palette({1, 1, 1}));
  write_file(path("pic.cel"), input);
  rasterlib::far_heap::set_limit(rasterlib::far_heap::bytes_in_use() + 40 * 30);
  const char* line = greyout::grey_cel(path("pic.cel").c_str());
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "Not enough memory for the picture");
  EXPECT_TRUE(read_file(path("pic.cel")) == input);
  EXPECT_EQ(listing(dir_), std::vector<std::string>{"pic.cel"});
  EXPECT_EQ(pc::machine().vga().mode(), pc::kModeText80x25);
}

TEST_F(GreyoutTest, EndsInTextModeAfterSuccessAndFailure) {
  write_file(path("pic.cel"), cel_file(8, 8, test_palette({0, 0, 0})));
  for (const char* name : {"pic.cel", "missing.cel"}) {
    SCOPED_TRACE(name);
    pc::machine().reset();
    greyout::grey_cel(path(name).c_str());
    EXPECT_EQ(pc::machine().vga().mode(), pc::kModeText80x25);
  }
}

}  // namespace
