// The example program's game, played from an input script headless, as a
// user's CI would play theirs: the screen it leaves is compared with the
// expected picture, and the ball, the gem and the score are checked where
// they must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/wav.h"
#include "pc/font8x8.h"
#include "pc/speaker.h"
#include "support/files.h"
#include "support/png_read.h"
#include "support/run_tool.h"
#include "support/sound_analysis.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Played {
  testsupport::RunResult run;
  testsupport::DecodedPng shot;
};

Played play(const testsupport::TempDir& dir, const std::string& script) {
  testsupport::write_bytes(dir / "game.txt", testsupport::Bytes(script.begin(), script.end()));
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.environment = {"PCEMU_INPUT=game.txt"};
  options.capture_stderr = true;
  Played p;
  p.run = testsupport::run_tool(RASTERDEMO, {"--screenshot", dir / "scene.png"}, options);
  p.shot = testsupport::read_png(dir / "game.png");
  return p;
}

// True when the 8 x 8 cell at (x, y) shows character c in white over the
// status bar's colour there.
bool shows_char(const testsupport::DecodedPng& png, int x, int y, char c) {
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 8; ++b) {
      const bool set = (pc::kFont8x8[static_cast<std::uint8_t>(c) * 8 + r] << b) & 0x80;
      const std::uint8_t* p = png.at(x + b, y + r);
      const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
      if (set != white) return false;
    }
  return true;
}

TEST(ExampleGame, TheBallMovesWithTheArrowsAndCatchingTheGemScores) {
  testsupport::TempDir dir;
  // The show takes 225 frames; then the ball starts at (40, 100), the gem
  // at (200, 60). Right for 54 frames (3 pixels each) and up for 14 reaches
  // (202, 58), on the gem.
  Played p = play(dir,
                  "230 down right\n+54 up right\n+1 down up\n+14 up up\n"
                  "+3 screenshot game.png\n+1 key esc\n");
  ASSERT_TRUE(p.run.exited && p.run.status == 0) << p.run;
  ASSERT_TRUE(p.shot.ok);
  const std::string score = "SCORE 1";
  for (std::size_t i = 0; i < score.size(); ++i) {
    EXPECT_TRUE(shows_char(p.shot, 1 + 8 * static_cast<int>(i), 1, score[i])) << "character " << i;
  }
  // The ball's highlight, up and left of its centre, where it stopped.
  const std::uint8_t* ball = p.shot.at(202 + 7, 58 + 7);
  EXPECT_GT(ball[0], 200) << int{ball[0]} << "," << int{ball[1]} << "," << int{ball[2]};

  const testsupport::DecodedPng want = testsupport::read_png(EXAMPLE_EXPECTED "/demo-game.png");
  if (!want.ok || want.rgb != p.shot.rgb) {
    const fs::path kept = fs::current_path() / "demo-game-actual.png";
    fs::copy_file(dir / "game.png", kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "the game's screen differs from demo-game.png; it is kept as " << kept;
  }
}

TEST(ExampleGame, AScriptThatEndsBeforeEscapeEndsTheRunSayingSo) {
  testsupport::TempDir dir;
  Played p = play(dir, "230 key right\n");
  EXPECT_TRUE(p.run.exited && p.run.status == 3) << p.run;
  EXPECT_NE(p.run.err.find("pcemu: the program still runs at frame 931, but its input has ended "
                           "(the input script game.txt was played through at frame 230)"),
            std::string::npos)
      << p.run.err;
}

// The installed example game, played by its own script: the screen is the
// expected one, with two gems caught, one sliding in past the top edge, and
// the pointer's position in the bar.
TEST(CatchGame, ItsScriptPlaysToTheExpectedScreenAndEscapeEndsItCleanly) {
  testsupport::TempDir dir;
  fs::copy_file(CATCH_SCRIPT, dir / "play.input");
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.environment = {"PCEMU_INPUT=play.input"};
  options.capture_stderr = true;
  const testsupport::RunResult run = testsupport::run_tool(CATCH_GAME, {}, options);
  ASSERT_TRUE(run.exited && run.status == 0) << run;
  EXPECT_EQ(run.err, "");
  // Nothing but the screenshot is left behind: the game writes no file.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"game.png", "play.input"}));

  const testsupport::DecodedPng shot = testsupport::read_png(dir / "game.png");
  ASSERT_TRUE(shot.ok);
  const testsupport::DecodedPng want = testsupport::read_png(EXAMPLE_EXPECTED "/game.png");
  if (!want.ok || want.rgb != shot.rgb) {
    const fs::path kept = fs::current_path() / "game-actual.png";
    fs::copy_file(dir / "game.png", kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "the game's screen differs from game.png; it is kept as " << kept;
  }
}

// The same play heard: a chime for each of the two gems caught, then the
// four notes of the end, falling.
TEST(CatchGame, EachCatchChimesAndATuneEndsTheGame) {
  testsupport::TempDir dir;
  fs::copy_file(CATCH_SCRIPT, dir / "play.input");
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.environment = {"PCEMU_INPUT=play.input", "PCEMU_SOUND=game.wav"};
  const testsupport::RunResult run = testsupport::run_tool(CATCH_GAME, {}, options);
  ASSERT_TRUE(run.exited && run.status == 0) << run;
  const testsupport::Bytes bytes = testsupport::read_bytes(dir / "game.wav");
  formats::WavSound sound;
  std::string why;
  ASSERT_TRUE(formats::decode_wav(bytes.data(), bytes.size(), sound, why)) << why;
  // The sounding stretches, a frame at a time, and the tone of each.
  constexpr std::size_t k = pc::kSamplesPerFrame;
  std::vector<double> tones;
  std::size_t begin = 0;
  bool on = false;
  for (std::size_t f = 0; f * k <= sound.samples.size(); ++f) {
    const bool now = f * k < sound.samples.size() && !testsupport::silent(&sound.samples[f * k], k);
    if (now && !on) begin = f;
    if (!now && on) {
      tones.push_back(testsupport::fundamental(&sound.samples[begin * k], (f - begin) * k));
    }
    on = now;
  }
  const std::vector<double> want = {1760, 1760, 784, 659, 523, 262};
  ASSERT_EQ(tones.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(tones[i], want[i], want[i] / 100);
}

TEST(CatchGame, AMissingSpriteSetIsNamedWithItsReason) {
  testsupport::TempDir dir;
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.capture_stderr = true;
  const testsupport::RunResult run = testsupport::run_tool(CATCH_GAME, {dir / "none.rsd"}, options);
  EXPECT_TRUE(run.exited && run.status == 1) << run;
  // The file's name, then the loader's reason in words, on one line.
  const std::size_t named = run.err.find("none.rsd: ");
  ASSERT_NE(named, std::string::npos) << run.err;
  EXPECT_GT(run.err.find('\n', named), named + 12) << run.err;
}

}  // namespace
