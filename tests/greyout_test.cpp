// greyout end to end: the tool run as a separate process on generated CEL
// files, and its run called in-process where the heap has to refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "pc/video_bios.h"
#include "rasterlib/rasterlib.h"
#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "tools/greyout/grey_cel.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

constexpr std::size_t kPaletteOffset = 32;
constexpr std::size_t kPixelOffset = 800;

// A varied palette of levels 0-63, with entry 255 set to `last`.
Bytes test_palette(std::array<std::uint8_t, 3> last) {
  Bytes p(768);
  for (std::size_t i = 0; i < p.size(); ++i)
    p[i] = static_cast<std::uint8_t>((i * 29 + i / 3) % 64);
  std::copy(last.begin(), last.end(), p.begin() + 765);
  return p;
}

Bytes pixels_of(unsigned width, unsigned height) {
  Bytes px(std::size_t{width} * height);
  for (std::size_t k = 0; k < px.size(); ++k) {
    const std::size_t i = kPixelOffset + k;
    px[k] = static_cast<std::uint8_t>(i * 7 + i / 251);
  }
  return px;
}

// A CEL file as some other writer might leave it: position, depth,
// compression, size field and reserved bytes set to anything.
Bytes cel_file(unsigned width, unsigned height, const Bytes& palette, std::uint16_t x = 0,
               std::uint16_t y = 0) {
  Bytes f = cel_bytes(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                      palette, pixels_of(width, height));
  std::fill(f.begin() + 6, f.begin() + kPaletteOffset, 0xC3);
  f[6] = static_cast<std::uint8_t>(x & 0xFF);
  f[7] = static_cast<std::uint8_t>(x >> 8);
  f[8] = static_cast<std::uint8_t>(y & 0xFF);
  f[9] = static_cast<std::uint8_t>(y >> 8);
  return f;
}

// What greyout is to make of an input file: the header a fresh save writes,
// entries 0-254 grey, entry 255 and the pixels as they were.
Bytes expected_output(const Bytes& input, unsigned width, unsigned height) {
  Bytes palette(input.begin() + kPaletteOffset, input.begin() + kPixelOffset);
  for (std::size_t k = 0; k < 255; ++k) {
    std::uint8_t* e = palette.data() + 3 * k;
    e[0] = e[1] = e[2] = pc::grey_level(e[0], e[1], e[2]);
  }
  return cel_bytes(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), palette,
                   Bytes(input.begin() + kPixelOffset, input.end()));
}

constexpr char kCouldNotWrite[] = "Could not write to file\n";

class GreyoutTest : public ::testing::Test {
 protected:
  void TearDown() override { rasterlib::far_heap::remove_limit(); }

  TempDir dir;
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
    write_bytes(dir / "pic.cel", input);
    Snapshot expected = snapshot(dir.path());
    expected["pic.cel"].content = expected_output(input, c.width, c.height);

    const RunResult r = run_tool(GREYOUT_PATH, {dir / "pic.cel"});
    EXPECT_TRUE(r.exited && r.status == 0 && r.out.empty()) << r;
    const Bytes output = read_bytes(dir / "pic.cel");
    ASSERT_EQ(output.size(), input.size());
    EXPECT_EQ(Bytes(output.begin() + 797, output.begin() + 800),
              Bytes(c.last.begin(), c.last.end()));
    EXPECT_EQ(differences(expected, snapshot(dir.path())), "");
  }
}

// A picture too wide for a sprite or too tall for the screen is not shown:
// its palette alone goes through the DAC and its pixels are kept as read,
// so the result is the one a picture that fits would get.
TEST_F(GreyoutTest, APictureLargerThanTheScreenHasItsPaletteGreyedAndItsPixelsKept) {
  struct Case {
    unsigned width, height;
    std::array<std::uint8_t, 3> last;
  };
  const Case cases[] = {
      {320, 200, {63, 0, 17}},  // a whole screen
      {300, 10, {1, 2, 3}},    {10, 300, {40, 50, 60}}, {256, 2, {0, 63, 0}},
      {2, 201, {9, 9, 9}},     {256, 0, {5, 0, 63}},    {0, 201, {7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Bytes input = cel_file(c.width, c.height, test_palette(c.last), 17, 4);
    const Bytes pixels(input.begin() + kPixelOffset, input.end());
    input.insert(input.end(), {1, 2, 3});  // bytes after the picture are not kept
    write_bytes(dir / "pic.cel", input);
    Snapshot expected = snapshot(dir.path());
    expected["pic.cel"].content =
        expected_output(Bytes(input.begin(), input.end() - 3), c.width, c.height);

    const RunResult r = run_tool(GREYOUT_PATH, {dir / "pic.cel"});
    EXPECT_TRUE(r.exited && r.status == 0 && r.out.empty()) << r;
    const Bytes output = read_bytes(dir / "pic.cel");
    ASSERT_EQ(output.size(), kPixelOffset + pixels.size());
    EXPECT_EQ(Bytes(output.begin() + kPixelOffset, output.end()), pixels);
    EXPECT_EQ(Bytes(output.begin() + 797, output.begin() + 800),
              Bytes(c.last.begin(), c.last.end()));
    for (std::size_t k = 0; k < 255; ++k) {
      const std::uint8_t* in = input.data() + kPaletteOffset + 3 * k;
      const std::uint8_t grey = pc::grey_level(in[0], in[1], in[2]);
      ASSERT_EQ(Bytes(output.begin() + kPaletteOffset + 3 * k,
                      output.begin() + kPaletteOffset + 3 * k + 3),
                Bytes({grey, grey, grey}))
          << "entry " << k;
    }
    EXPECT_EQ(differences(expected, snapshot(dir.path())), "");
  }
}

// The link is followed: the file it names is rewritten, the link stays.
TEST_F(GreyoutTest, ASymlinkNameRewritesTheFileItNames) {
  const Bytes input = cel_file(7, 3, test_palette({4, 5, 6}));
  fs::create_directory(dir / "art");
  write_bytes(dir / "art/pic.cel", input);
  fs::create_symlink("art/pic.cel", dir / "link.cel");
  Snapshot expected = snapshot(dir.path());
  expected["art/pic.cel"].content = expected_output(input, 7, 3);

  const RunResult r = run_tool(GREYOUT_PATH, {dir / "link.cel"});
  EXPECT_TRUE(r.exited && r.status == 0 && r.out.empty()) << r;
  EXPECT_EQ(differences(expected, snapshot(dir.path())), "");
}

#ifdef GREYOUT_HAS_WINDOW
// greyout starts without SDL; asked for a window when SDL cannot be loaded,
// it says so on one line and does its work headless. The dummy video driver,
// asked for by name, would open a window if any SDL were loaded.
TEST_F(GreyoutTest, AWindowAskedForWithoutSdlLeavesANoteAndTheRunHeadless) {
  fs::create_directory(dir / "lib");
  write_bytes(dir / "lib/libSDL2-2.0.so.0", Bytes{});
  const Bytes input = cel_file(9, 4, test_palette({7, 8, 9}));
  write_bytes(dir / "pic.cel", input);
  Snapshot expected = snapshot(dir.path());
  expected["pic.cel"].content = expected_output(input, 9, 4);

  RunOptions options;
  options.capture_stderr = true;
  options.environment = {"PCEMU_DISPLAY=window", "SDL_VIDEODRIVER=dummy",
                         "LD_LIBRARY_PATH=" + dir / "lib"};
  const RunResult r = run_tool(GREYOUT_PATH, {dir / "pic.cel"}, options);
  EXPECT_TRUE(r.exited && r.status == 0 && r.out.empty()) << r;
  EXPECT_TRUE(r.err.starts_with("pcemu: no window (") && r.err.ends_with("; running headless\n") &&
              r.err.find("libSDL2-2.0.so.0") != std::string::npos &&
              std::count(r.err.begin(), r.err.end(), '\n') == 1)
      << r.err;
  EXPECT_EQ(differences(expected, snapshot(dir.path())), "");
}
#endif

TEST_F(GreyoutTest, FailuresReportOneLineAndLeaveTheFileAsItWas) {
  const Bytes pal = test_palette({1, 2, 3});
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file) write_bytes(dir / "pic.cel", *c.file);
    const Snapshot before = snapshot(dir.path());
    const RunResult r = run_tool(GREYOUT_PATH, {dir / "pic.cel"});
    EXPECT_TRUE(r.exited && r.status == 1) << r;
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(differences(before, snapshot(dir.path())), "");
    fs::remove(dir / "pic.cel");
  }
  // Without a name, even with a file in the working directory.
  write_bytes(dir / "pic.cel", cel_file(4, 4, pal));
  const Snapshot before = snapshot(dir.path());
  RunOptions in_dir;
  in_dir.cwd = dir.path();
  const RunResult none = run_tool(GREYOUT_PATH, {}, in_dir);
  EXPECT_TRUE(none.exited && none.status == 1) << none;
  EXPECT_EQ(none.out, "Could not open file\n");
  EXPECT_EQ(differences(before, snapshot(dir.path())), "");
}

// Writes cut off by the file size limit, at the first byte and at the last:
// the run reports it and the file is left whole. A limit of exactly the
// output's length lets the run through, so the failures are the writes'.
TEST_F(GreyoutTest, AWriteThatFailsLeavesTheFileAndDirectoryAsTheyWere) {
  const Bytes input = cel_file(9, 5, test_palette({2, 4, 8}));
  write_bytes(dir / "pic.cel", input);
  const Snapshot before = snapshot(dir.path());
  for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{input.size() - 1}}) {
    SCOPED_TRACE(limit);
    RunOptions limited;
    limited.file_size_limit = limit;
    const RunResult r = run_tool(GREYOUT_PATH, {dir / "pic.cel"}, limited);
    EXPECT_TRUE(r.exited && r.status == 1) << r;
    EXPECT_EQ(r.out, kCouldNotWrite);
    EXPECT_EQ(differences(before, snapshot(dir.path())), "");
  }
  RunOptions exact;
  exact.file_size_limit = input.size();
  const RunResult r = run_tool(GREYOUT_PATH, {dir / "pic.cel"}, exact);
  EXPECT_TRUE(r.exited && r.status == 0 && r.out.empty()) << r;
  EXPECT_EQ(read_bytes(dir / "pic.cel"), expected_output(input, 9, 5));
}

TEST_F(GreyoutTest, AFileOrDirectoryTheUserMayNotWriteIsLeftAlone) {
  const std::optional<User> user = unprivileged_user();
  if (!user) GTEST_SKIP() << "running as root and there is no user \"nobody\" to run as";
  dir.open_to_all();
  const Bytes input = cel_file(6, 4, test_palette({7, 8, 9}));
  struct Case {
    const char* what;
    mode_t file_mode;
    mode_t dir_mode;
  };
  const Case cases[] = {{"read-only file", 0444, 0755}, {"read-only directory", 0644, 0555}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sub = dir / c.what;
    const std::string file = sub + "/pic.cel";
    ASSERT_TRUE(fs::create_directory(sub));
    write_bytes(file, input);
    // The user owns both, so only the mode bits stand in the way.
    ASSERT_EQ(chown(sub.c_str(), user->uid, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chown(file.c_str(), user->uid, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
    ASSERT_EQ(chmod(sub.c_str(), c.dir_mode), 0);
    const Snapshot before = snapshot(dir.path());

    RunOptions as_user;
    as_user.unprivileged = true;
    const RunResult r = run_tool(GREYOUT_PATH, {file}, as_user);
    EXPECT_TRUE(r.exited && r.status == 1) << r;
    EXPECT_EQ(r.out, kCouldNotWrite);
    EXPECT_EQ(differences(before, snapshot(dir.path())), "");
  }
}

// Called in-process, so that the heap can be made to refuse the block: the
// sprite of a picture that fits, the pixels' block of one that does not.
TEST_F(GreyoutTest, NoMemoryForThePictureLeavesTheFileAndTextMode) {
  struct Case {
    unsigned width, height;
  };
  for (const Case c : {Case{40, 30}, Case{300, 10}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    pc::machine().reset();
    write_bytes(dir / "pic.cel", cel_file(c.width, c.height, test_palette({1, 1, 1})));
    const Snapshot before = snapshot(dir.path());
    rasterlib::far_heap::set_limit(rasterlib::far_heap::bytes_in_use() + c.width * c.height - 1);
    std::string reason;
    const char* line = greyout::grey_cel((dir / "pic.cel").c_str(), reason);
    rasterlib::far_heap::remove_limit();
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "Not enough memory for the picture");
    EXPECT_EQ(reason, "the far heap has no room for a " + std::to_string(c.width) + " x " +
                          std::to_string(c.height) + " picture");
    EXPECT_EQ(differences(before, snapshot(dir.path())), "");
    EXPECT_EQ(pc::machine().vga().mode(), pc::kModeText80x25);
  }
}

// The largest picture a header can describe, as a sparse file, with less
// memory than reading it takes: refused in the tool's words, not a crash,
// and the file is not touched.
TEST_F(GreyoutTest, APictureLargerThanMemoryIsRefusedAndLeftAlone) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs more than any bound";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's shadow memory needs more than any bound";
#endif
#endif
  const std::string name = dir / "huge.cel";
  const std::uint64_t length = kPixelOffset + std::uint64_t{65535} * 65535;
  write_bytes(name, cel_bytes(0xFFFF, 0xFFFF, test_palette({1, 2, 3}), Bytes{}));
  fs::resize_file(name, length);
  const fs::file_time_type before = fs::last_write_time(name);
  RunOptions options;
  options.capture_stderr = true;
  const RunResult r = run_tool(
      "/bin/sh", {"-c", "ulimit -v 600000 && exec \"$0\" \"$1\"", GREYOUT_PATH, name}, options);
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_EQ(r.out, "Not enough memory for the picture\n");
  EXPECT_EQ(fs::file_size(name), length);
  EXPECT_EQ(fs::last_write_time(name), before);
  EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename(), "huge.cel");
}

TEST_F(GreyoutTest, EndsInTextModeAfterSuccessAndFailure) {
  write_bytes(dir / "pic.cel", cel_file(8, 8, test_palette({0, 0, 0})));
  for (const char* name : {"pic.cel", "missing.cel"}) {
    SCOPED_TRACE(name);
    pc::machine().reset();
    greyout::grey_cel((dir / name).c_str());
    EXPECT_EQ(pc::machine().vga().mode(), pc::kModeText80x25);
  }
}

}  // namespace

namespace {

TEST_F(GreyoutTest, ManyFilesAreEachTreatedAsIfAlone) {
  const Bytes a = cel_file(5, 3, test_palette({1, 2, 3}));
  Bytes backwards = cel_file(2, 2, test_palette({4, 5, 6}));
  std::swap(backwards[0], backwards[1]);
  const Bytes b = cel_file(7, 2, test_palette({7, 8, 9}));
  write_bytes(dir / "a.cel", a);
  write_bytes(dir / "backwards.cel", backwards);
  write_bytes(dir / "b.cel", b);
  RunOptions options;
  options.cwd = dir.path();
  options.capture_stderr = true;

  RunResult r = run_tool(GREYOUT_PATH, {"a.cel", "missing.cel", "backwards.cel", "b.cel"}, options);
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_EQ(r.out, "Could not open file\nNot a CEL file\n");
  EXPECT_EQ(r.err,
            "greyout: missing.cel: No such file or directory\n"
            "greyout: backwards.cel: it does not begin with the CEL magic number (the bytes 19 "
            "91)\n");
  EXPECT_EQ(read_bytes(dir / "a.cel"), expected_output(a, 5, 3));
  EXPECT_EQ(read_bytes(dir / "b.cel"), expected_output(b, 7, 2));
  EXPECT_EQ(read_bytes(dir / "backwards.cel"), backwards);

  RunResult version = run_tool(GREYOUT_PATH, {"--version"}, options);
  EXPECT_EQ(version.out, std::string("greyout ") + KIT_VERSION + "\n");
  RunResult help = run_tool(GREYOUT_PATH, {"--help", "a.cel"}, options);
  EXPECT_TRUE(help.exited && help.status == 0) << help;
  EXPECT_EQ(help.out.rfind("Usage: greyout FILE...\n", 0), 0u) << help.out;
  EXPECT_EQ(read_bytes(dir / "a.cel"), expected_output(a, 5, 3));
}

}  // namespace
