// PNG screenshots: on a program's request, and by PCEMU_SCREENSHOTS at each
// mode set and at the end of a run, each read back with libpng and compared
// pixel by pixel with the screen and DAC that made it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/colour.h"
#include "base/default_palette.h"
#include "pc/devices.h"
#include "pc/machine.h"
#include "pc/run_ended.h"
#include "rasterlib/rasterlib.h"
#include "support/files.h"
#include "support/png_read.h"
#include "support/run_tool.h"
#include "support/screenshot_scene.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Dac = std::array<std::uint8_t, pc::kDacBytes>;

// Compares every pixel of a decoded PNG with what `index(x, y)` selects
// through `dac`.
template <typename Index>
::testing::AssertionResult shows(const testsupport::DecodedPng& png, const Dac& dac, Index index) {
  if (!png.ok) return ::testing::AssertionFailure() << "not a readable PNG";
  if (png.width != 320 || png.height != 200)
    return ::testing::AssertionFailure() << png.width << " x " << png.height;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int k = index(x, y);
      for (int c = 0; c < 3; ++c) {
        const int want = base::channel_from_level(dac[3 * k + c]);
        if (png.at(x, y)[c] != want) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") channel " << c << " is "
                 << int{png.at(x, y)[c]} << ", not " << want << " of colour " << k;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::machine().reset(); }
  void TearDown() override { pc::machine().reset(); }

  testsupport::TempDir temp;
  fs::path dir = temp.path();
};

TEST_F(ScreenshotTest, ShowsTheScreenThroughTheDacAsAnIndexedPicture) {
  rasterlib::on();
  std::uint8_t* screen = pc::machine().screen();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen[y * 320 + x] = testsupport::scene_a(x, y);
  // 256 different colours, each channel through all 64 levels.
  Dac dac;
  for (int k = 0; k < 256; ++k) {
    dac[3 * k] = static_cast<std::uint8_t>(k & 63);
    dac[3 * k + 1] = static_cast<std::uint8_t>(k >> 2);
    dac[3 * k + 2] = static_cast<std::uint8_t>((k * 5 + 17) & 63);
  }
  rasterlib::pal_set(dac.data());

  const std::string path = (dir / "shot.png").string();
  ASSERT_TRUE(pc::save_screenshot(path.c_str()));
  testsupport::DecodedPng png = testsupport::read_png(path);
  EXPECT_TRUE(png.indexed);
  EXPECT_TRUE(shows(png, dac, testsupport::scene_a));
}

TEST_F(ScreenshotTest, TextModeIsAPlainScreenInColourZero) {
  std::fill_n(pc::machine().screen(), pc::kDisplayMemorySize, 0x5A);
  rasterlib::rgb(0, 10, 20, 30);
  const std::string path = (dir / "text.png").string();
  ASSERT_TRUE(pc::save_screenshot(path.c_str()));
  EXPECT_TRUE(
      shows(testsupport::read_png(path), pc::machine().vga().dac(), [](int, int) { return 0; }));
}

TEST_F(ScreenshotTest, ReplacesAFileWholeAndLeavesNothingWhereItCannotWrite) {
  const fs::path existing = dir / "existing.png";
  std::ofstream(existing) << "not a picture";
  rasterlib::on();
  ASSERT_TRUE(pc::save_screenshot(existing.c_str()));
  EXPECT_TRUE(shows(testsupport::read_png(existing), pc::machine().vga().dac(),
                    [](int, int) { return 0; }));

  EXPECT_FALSE(pc::save_screenshot((dir / "missing" / "shot.png").c_str()));
  EXPECT_FALSE(pc::save_screenshot(dir.c_str()));
  EXPECT_FALSE(pc::save_screenshot(nullptr));
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_TRUE(fs::is_directory(dir));
  // Nothing half-written, no temporary left beside the file.
  EXPECT_EQ(testsupport::names_in(dir), std::vector<std::string>{"existing.png"});
}

// The process id in a shot named PROGRAM-YYYYMMDD-HHMMSS-PID-NNNN-MODE[-exit].png,
// or "" when the name has any other shape.
std::string run_of_shot(const std::string& program, const std::string& name) {
  const std::string head = program + "-";
  const std::string tail = ".png";
  if (!name.starts_with(head) || !name.ends_with(tail)) return "";
  std::vector<std::string> fields;
  std::string rest = name.substr(head.size(), name.size() - head.size() - tail.size());
  for (std::size_t at; (at = rest.find('-')) != std::string::npos; rest.erase(0, at + 1)) {
    fields.push_back(rest.substr(0, at));
  }
  fields.push_back(rest);
  if (fields.size() == 6 && fields[5] == "exit") fields.pop_back();
  auto digits = [](const std::string& f, std::size_t n) {
    return (n == 0 ? !f.empty() : f.size() == n) &&
           std::all_of(f.begin(), f.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  const bool ok = fields.size() == 5 && digits(fields[0], 8) && digits(fields[1], 6) &&
                  digits(fields[2], 0) && digits(fields[3], 4) && fields[4].size() == 3 &&
                  fields[4][2] == 'h';
  return ok ? fields[2] : "";
}

TEST_F(ScreenshotTest, TheEnvironmentAsksForOneBeforeEachModeSetAndOneAtTheEnd) {
  const fs::path shots = dir / "made" / "by the run";  // made by the run, space and all
  testsupport::RunOptions options;
  options.environment = {"PCEMU_SCREENSHOTS=" + shots.string()};
  const testsupport::RunResult run = testsupport::run_tool(SCREENSHOT_CHILD, {}, options);
  ASSERT_TRUE(run.exited && run.status == 0) << run;

  const std::vector<std::string> names = testsupport::names_in(shots);
  ASSERT_EQ(names.size(), 3u);
  const char* expected_tail[] = {"0001-03h.png", "0002-13h.png", "0003-13h-exit.png"};
  std::set<std::string> runs;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string run = run_of_shot("screenshot_child", names[i]);
    ASSERT_FALSE(run.empty()) << names[i];
    runs.insert(run);
    EXPECT_TRUE(names[i].ends_with(expected_tail[i])) << names[i];
  }
  EXPECT_EQ(runs.size(), 1u);

  // Before the first mode set: the power-on text screen, DAC all zero.
  EXPECT_TRUE(shows(testsupport::read_png(shots / names[0]), Dac{}, [](int, int) { return 0; }));
  // Before the second: scene A, in the BIOS palette with the child's change.
  Dac changed = base::kDefaultPalette;
  std::copy_n(testsupport::kChangedLevels, 3, changed.begin() + 3 * testsupport::kChangedRegister);
  EXPECT_TRUE(shows(testsupport::read_png(shots / names[1]), changed, testsupport::scene_a));
  // At the end: scene B, the second mode set having loaded the BIOS palette.
  EXPECT_TRUE(
      shows(testsupport::read_png(shots / names[2]), base::kDefaultPalette, testsupport::scene_b));
}

// Every output a run was asked for, failing as a write past the file size
// limit fails (and as a folder that cannot be had): each gives its one
// `pcemu:` line, a file there before is left as it was, and the run, which
// would otherwise end with 0, fails, so that a comparison after it never
// reads a stale picture. Without the fault the same run succeeds.
TEST_F(ScreenshotTest, AnOutputThatCannotBeWrittenFailsTheRun) {
  const std::string stale = "the picture of an earlier run";
  const fs::path shot = dir / "arrows.png";
  const fs::path recording = dir / "session.txt";
  const fs::path with_shot = dir / "arrows.txt";
  std::ofstream(with_shot) << "5 key right\n+1 screenshot " << shot.string() << "\n+1 key esc\n";
  const fs::path keys_only = dir / "keys.txt";
  std::ofstream(keys_only) << "5 key right\n+2 key esc\n";
  std::ofstream(dir / "a file") << "not a folder";
  const struct {
    std::string setting;
    const fs::path& script;
    std::string line;  // how each `pcemu:` line starts
    bool faulted;      // by the file size limit
  } cases[] = {
      {"", with_shot, "pcemu: could not write screenshot " + shot.string() + ": File too large",
       true},
      {"PCEMU_SCREENSHOTS=" + (dir / "shots").string(), keys_only,
       "pcemu: could not write screenshot ", true},
      {"PCEMU_RECORD=" + recording.string(), keys_only,
       "pcemu: could not write the input recording " + recording.string() + ": File too large",
       true},
      {"PCEMU_SCREENSHOTS=" + (dir / "a file/shots").string(), keys_only,
       "pcemu: no screenshots: '" + (dir / "a file/shots").string() +
           "' is not a folder and cannot be made one",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    for (const fs::path& p : {shot, recording}) std::ofstream(p) << stale;
    testsupport::RunOptions options;
    options.environment = {"PCEMU_INPUT=" + c.script.string()};
    if (!c.setting.empty()) options.environment.push_back(c.setting);
    // Standard error into the pipe of standard output, which the file size
    // limit does not bound.
    const std::vector<std::string> shell = {"-c", "\"$0\" 2>&1", ARROWS};
    if (c.faulted) {
      // The run as it goes without the fault.
      testsupport::RunResult fine = testsupport::run_tool("/bin/sh", shell, options);
      EXPECT_TRUE(fine.exited && fine.status == 0) << fine;
      for (const fs::path& p : {shot, recording}) std::ofstream(p) << stale;
      options.file_size_limit = 0;
    }
    const testsupport::RunResult r = testsupport::run_tool("/bin/sh", shell, options);
    EXPECT_TRUE(r.exited && r.status == pc::kOutputFailedStatus) << r;
    std::istringstream lines(r.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
    }
    EXPECT_GE(count, 1);
    for (const fs::path& p : {shot, recording}) {
      EXPECT_EQ(testsupport::read_bytes(p.string()),
                testsupport::Bytes(stale.begin(), stale.end()));
    }
    fs::remove_all(dir / "shots");
  }
}

TEST_F(ScreenshotTest, TheExampleLeavesAScreenshotOfItsScene) {
  const fs::path shot = dir / "demo.png";
  const testsupport::RunResult run =
      testsupport::run_tool(RASTERDEMO, {"--screenshot", shot.string()});
  ASSERT_TRUE(run.exited && run.status == 0) << run;
  testsupport::DecodedPng png = testsupport::read_png(shot.string());
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < png.rgb.size(); i += 3)
    colours.insert(png.rgb[i] << 16 | png.rgb[i + 1] << 8 | png.rgb[i + 2]);
  EXPECT_GE(colours.size(), 32u);  // a scene, not a faded or empty screen
}

}  // namespace
