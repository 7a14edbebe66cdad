// PNG screenshots: on a program's request, and by PCEMU_SCREENSHOTS at each
// mode set and at the end of a run, each read back with libpng and compared
// pixel by pixel with the screen and DAC that made it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "pc/colour.h"
#include "pc/devices.h"
#include "pc/machine.h"
#include "png_read.h"
#include "rasterlib/rasterlib.h"
#include "screenshot_scene.h"

namespace fs = std::filesystem;

namespace {

using Dac = std::array<std::uint8_t, pc::kDacBytes>;

// Compares every pixel of a decoded PNG with what `index(x, y)` selects
// through `dac`.
template <typename Index>
::testing::AssertionResult shows(const kit_test::DecodedPng& png, const Dac& dac, Index index) {
  if (!png.ok) return ::testing::AssertionFailure() << "not a readable PNG";
  if (png.width != 320 || png.height != 200)
    return ::testing::AssertionFailure() << png.width << " x " << png.height;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int k = index(x, y);
      for (int c = 0; c < 3; ++c) {
        const int want = pc::channel_from_level(dac[3 * k + c]);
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
  void SetUp() override {
    pc::machine().reset();
    std::string templ = (fs::temp_directory_path() / "screenshot-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
  }
  void TearDown() override {
    pc::machine().reset();
    fs::remove_all(dir);
  }

  std::vector<std::string> files_in(const fs::path& d) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
};

TEST_F(ScreenshotTest, ShowsTheScreenThroughTheDacAsAnIndexedPicture) {
  rasterlib::on();
  std::uint8_t* screen = pc::machine().screen();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen[y * 320 + x] = kit_test::scene_a(x, y);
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
  kit_test::DecodedPng png = kit_test::read_png(path);
  EXPECT_TRUE(png.indexed);
  EXPECT_TRUE(shows(png, dac, kit_test::scene_a));
}

TEST_F(ScreenshotTest, TextModeIsAPlainScreenInColourZero) {
  std::fill_n(pc::machine().screen(), pc::kDisplayMemorySize, 0x5A);
  rasterlib::rgb(0, 10, 20, 30);
  const std::string path = (dir / "text.png").string();
  ASSERT_TRUE(pc::save_screenshot(path.c_str()));
  EXPECT_TRUE(
      shows(kit_test::read_png(path), pc::machine().vga().dac(), [](int, int) { return 0; }));
}

TEST_F(ScreenshotTest, ReplacesAFileWholeAndLeavesNothingWhereItCannotWrite) {
  const fs::path existing = dir / "existing.png";
  std::ofstream(existing) << "not a picture";
  rasterlib::on();
  ASSERT_TRUE(pc::save_screenshot(existing.c_str()));
  EXPECT_TRUE(
      shows(kit_test::read_png(existing), pc::machine().vga().dac(), [](int, int) { return 0; }));

  EXPECT_FALSE(pc::save_screenshot((dir / "missing" / "shot.png").c_str()));
  EXPECT_FALSE(pc::save_screenshot(dir.c_str()));
  EXPECT_FALSE(pc::save_screenshot(nullptr));
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_TRUE(fs::is_directory(dir));
  // Nothing half-written, no temporary left beside the file.
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"existing.png"});
}

TEST_F(ScreenshotTest, TheEnvironmentAsksForOneBeforeEachModeSetAndOneAtTheEnd) {
  const fs::path shots = dir / "made" / "by the run";  // made by the run, space and all
  ASSERT_EQ(kit_test::run_child(SCREENSHOT_CHILD, {}, {"PCEMU_SCREENSHOTS=" + shots.string()}), 0);

  const std::vector<std::string> names = files_in(shots);
  ASSERT_EQ(names.size(), 3u);
  const std::regex pattern(R"(screenshot_child-\d{8}-\d{6}-(\d+)-(\d{4})-(..h)(-exit)?\.png)");
  const char* expected_tail[] = {"0001-03h.png", "0002-13h.png", "0003-13h-exit.png"};
  std::set<std::string> runs;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(names[i], match, pattern)) << names[i];
    runs.insert(match[1]);
    EXPECT_TRUE(names[i].ends_with(expected_tail[i])) << names[i];
  }
  EXPECT_EQ(runs.size(), 1u);

  // Before the first mode set: the power-on text screen, DAC all zero.
  EXPECT_TRUE(shows(kit_test::read_png(shots / names[0]), Dac{}, [](int, int) { return 0; }));
  // Before the second: scene A, in the BIOS palette with the child's change.
  Dac changed = pc::kDefaultPalette;
  std::copy_n(kit_test::kChangedLevels, 3, changed.begin() + 3 * kit_test::kChangedRegister);
  EXPECT_TRUE(shows(kit_test::read_png(shots / names[1]), changed, kit_test::scene_a));
  // At the end: scene B, the second mode set having loaded the BIOS palette.
  EXPECT_TRUE(shows(kit_test::read_png(shots / names[2]), pc::kDefaultPalette, kit_test::scene_b));
}

TEST_F(ScreenshotTest, TheExampleLeavesAScreenshotOfItsScene) {
  const fs::path shot = dir / "demo.png";
  ASSERT_EQ(kit_test::run_child(RASTERDEMO, {"--screenshot", shot.string()}, {}), 0);
  kit_test::DecodedPng png = kit_test::read_png(shot.string());
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < png.rgb.size(); i += 3)
    colours.insert(png.rgb[i] << 16 | png.rgb[i + 1] << 8 | png.rgb[i + 2]);
  EXPECT_GE(colours.size(), 32u);  // a scene, not a faded or empty screen
}

}  // namespace
