// PCEMU_SOUND: a program run headless writes what its speaker played as a
// WAV file, the same bytes on every run; settings that cannot be had are
// one `pcemu:` line, and the run goes on without the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "formats/wav.h"
#include "pc/speaker.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "support/sound_analysis.h"
#include "support/sound_child_script.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// Runs the SOUND_CHILD program under a given environment, then judges it by its exit status, its
// two output streams and the file left at the PCEMU_SOUND path. The recording goes through decode
// into samples, and frame_at turns the script's milliseconds into frame numbers, so a frame number
// times kSamplesPerFrame indexes the sample where that frame starts. Expected times come from the
// constants the child itself plays by, so a change to the script moves both sides together. The
// tests share no state: each works in its own temporary folder.
testsupport::RunResult run_child(const std::vector<std::string>& environment,
                                 const std::vector<std::string>& args = {},
                                 testsupport::RunOptions options = {}) {
  options.environment = environment;
  options.capture_stderr = true;
  options.timeout_seconds = 60;
  return testsupport::run_tool(SOUND_CHILD, args, options);
}

// A failed decode is recorded without stopping the test, since GoogleTest's ASSERT macros need a
// function returning void.
formats::WavSound decode(const Bytes& bytes) {
  formats::WavSound sound;
  std::string why;
  EXPECT_TRUE(formats::decode_wav(bytes.data(), bytes.size(), sound, why)) << why;
  return sound;
}

// The frame in which waits on the emulated clock reaching `ms` (counted
// from 0) end, as pc::delay ends them: the first frame n whose start,
// n * 1000 / 70 ms rounded down, is not before it.
std::size_t frame_at(unsigned ms) {
  // For 50 ms, frame 3 starts at 42 and frame 4 at 57, so the answer is 4; 100 ms falls exactly on
  // frame 7, and 0 gives 0.
  std::size_t n = 0;
  while (n * 1000 / 70 < ms) ++n;
  return n;
}

TEST(SoundFile, TheRunIsWrittenWholeTheSameOnEveryRun) {
  testsupport::TempDir dir;
  const std::string first = dir / "first.wav", second = dir / "second.wav";
  testsupport::write_bytes(second, Bytes{'o', 'l', 'd'});  // replaced whole
  for (const std::string& path : {first, second}) {
    const testsupport::RunResult r = run_child({"PCEMU_SOUND=" + path});
    ASSERT_TRUE(r.exited && r.status == 0) << r;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "played\n");
  }
  const Bytes bytes = testsupport::read_bytes(first);
  EXPECT_EQ(bytes, testsupport::read_bytes(second));
  const formats::WavSound sound = decode(bytes);
  EXPECT_EQ(sound.sample_rate, 44100u);
  EXPECT_EQ(sound.channels, 1u);
  // The header and two bytes for each sample account for the whole file, so nothing may trail the
  // data.
  ASSERT_EQ(bytes.size(), formats::kWavHeaderBytes + 2 * sound.samples.size());
  const std::vector<std::int16_t>& s = sound.samples;

  // Tone, rest, the port-driven tone, the tune; each where the clock puts it.
  constexpr std::size_t k = pc::kSamplesPerFrame;
  const std::size_t tone_end = frame_at(testsupport::kChildFirstMs);
  const std::size_t port_begin = frame_at(testsupport::kChildFirstMs + testsupport::kChildRestMs);
  const std::size_t port_end =
      frame_at(testsupport::kChildFirstMs + testsupport::kChildRestMs + testsupport::kChildPortMs);
  // The pitch tolerances here and below are about one percent of the expected frequency.
  EXPECT_NEAR(testsupport::fundamental(&s[0], tone_end * k), 440, 4.4);
  // The last frame before tone_end must sound and the rest must be silent from its first sample,
  // which pins the switch to the exact frame.
  EXPECT_FALSE(testsupport::silent(&s[(tone_end - 1) * k], k));
  EXPECT_TRUE(testsupport::silent(&s[tone_end * k], (port_begin - tone_end) * k));
  EXPECT_FALSE(testsupport::silent(&s[port_begin * k], k));
  EXPECT_NEAR(testsupport::fundamental(&s[port_begin * k], (port_end - port_begin) * k), 1193.182,
              11.9);
  // The tune's last note ends the sound; the run is its frames and one.
  unsigned tune_ms = 0;
  for (const rasterlib::Note& n : testsupport::kChildTune) tune_ms += n.ms;
  const testsupport::Span span = testsupport::sounding_span(s);
  // At 70 frames a second a millisecond is 0.07 frames. The gap closing the last note is silent,
  // so it is taken off here but still counts in the file's length below.
  const double tune_end_frames = port_end + tune_ms * 70.0 / 1000 - rasterlib::kNoteGapMs * 0.07;
  EXPECT_NEAR(static_cast<double>(span.end) / k, tune_end_frames, 1.5);
  EXPECT_NEAR(static_cast<double>(s.size()) / k, port_end + tune_ms * 0.07, 1.5);
  EXPECT_EQ(s.size() % k, 0u);
}

TEST(SoundFile, TheTeletypeBellIsHeard) {
  testsupport::TempDir dir;
  const testsupport::RunResult r = run_child({"PCEMU_SOUND=" + dir / "bell.wav"}, {"bell"});
  ASSERT_TRUE(r.exited && r.status == 0) << r;
  const formats::WavSound sound = decode(testsupport::read_bytes(dir / "bell.wav"));
  const testsupport::Span span = testsupport::sounding_span(sound.samples);
  EXPECT_EQ(span.begin, 0u);
  // 35 frames at 70 a second are half a second of bell.
  EXPECT_NEAR(static_cast<double>(span.end) / pc::kSamplesPerFrame, 35, 1);
  EXPECT_NEAR(testsupport::fundamental(sound.samples.data(), span.end), 896.4, 9);
}

TEST(SoundFile, SettingsThatCannotBeHadAreOneLineAndTheRunGoesOn) {
  testsupport::TempDir dir;
  // One case runs the child as another user, who has to reach this folder.
  dir.open_to_all();
  const std::string kept = dir / "kept.wav";
  const Bytes stale{'s', 't', 'a', 'l', 'e'};
  struct Case {
    const char* name;
    std::string path;
    bool unprivileged;
    bool file_too_big;
  };
  fs::create_directory(dir / "folder");
  testsupport::write_bytes(kept, stale);
  // Mode bits do not stop root, so the read-only case also needs the unprivileged user.
  chmod(kept.c_str(), 0444);
  const std::vector<Case> cases = {
      {"a folder", dir / "folder", false, false},
      {"in a folder that does not exist", dir / "missing/a.wav", false, false},
      {"a file the user may not write", kept, true, false},
      {"a write that fails", kept, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.unprivileged && !testsupport::unprivileged_user()) continue;
    testsupport::RunOptions options;
    options.unprivileged = c.unprivileged;
    if (c.file_too_big) {
      // Writing is allowed again so that the size limit, not the file's mode, makes this case
      // fail. The read-only case must therefore come earlier in the list.
      chmod(kept.c_str(), 0644);
      options.file_size_limit = 1000;
    }
    const testsupport::RunResult r = run_child({"PCEMU_SOUND=" + c.path}, {}, options);
    EXPECT_TRUE(r.exited && r.status == 0) << r;
    EXPECT_EQ(r.out, "played\n");
    // Starting with the prefix and holding a single newline together mean exactly one message.
    EXPECT_EQ(r.err.rfind("pcemu: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.path), std::string::npos) << r.err;
    // Even a write that fails partway must leave the earlier contents whole.
    EXPECT_EQ(testsupport::read_bytes(kept), stale);
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

}  // namespace
