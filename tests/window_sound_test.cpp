// The speaker in the window, through SDL's file-writing audio driver: what
// the device received is the stream a headless run writes, sample for
// sample, with only the device's silence around it; and no sound device is
// one line. The test starts a private X server (Xvfb); without one the
// cases are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/private_x_server.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

testsupport::PrivateXServer server;

class WindowSoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server.start(); }
  static void TearDownTestSuite() { server.stop(); }
  void SetUp() override {
    if (!server.running()) GTEST_SKIP() << "no Xvfb to open a window on";
  }

  static testsupport::RunResult run_child(std::vector<std::string> environment) {
    testsupport::RunOptions options;
    options.environment = std::move(environment);
    options.capture_stderr = true;
    options.timeout_seconds = 60;
    return testsupport::run_tool(SOUND_CHILD, {}, options);
  }
};

std::vector<std::int16_t> samples_of(const testsupport::Bytes& bytes, std::size_t skip) {
  std::vector<std::int16_t> s((bytes.size() - std::min(skip, bytes.size())) / 2);
  std::memcpy(s.data(), bytes.data() + skip, 2 * s.size());
  return s;
}

std::size_t pcemu_lines(const std::string& err) {
  std::size_t n = 0;
  for (std::size_t at = err.find("pcemu:"); at != std::string::npos;
       at = err.find("pcemu:", at + 1))
    ++n;
  return n;
}

// Whether `device` holds `stream` from its first sound on, in order, with
// nothing added but silence: the device's own before it starts and after
// the end, and where a device held up by a busy machine ran dry; why not,
// otherwise.
std::string holds(const std::vector<std::int16_t>& device,
                  const std::vector<std::int16_t>& stream) {
  auto s = std::find_if(stream.begin(), stream.end(), [](std::int16_t v) { return v != 0; });
  auto d = device.begin();
  for (; s != stream.end(); ++s, ++d) {
    while (d != device.end() && *d == 0 && *d != *s) ++d;
    const auto at = std::to_string(s - stream.begin());
    if (d == device.end()) return "the device heard the stream only to sample " + at;
    if (*d != *s) return "the device's samples leave the stream at sample " + at;
  }
  if (!std::all_of(d, device.end(), [](std::int16_t v) { return v == 0; })) {
    return "the device heard more after the stream";
  }
  return "";
}

TEST_F(WindowSoundTest, TheDeviceReceivesTheSamplesAHeadlessRunWrites) {
  testsupport::TempDir dir;
  const testsupport::RunResult headless = run_child({"PCEMU_SOUND=" + dir / "headless.wav"});
  ASSERT_TRUE(headless.exited && headless.status == 0) << headless;
  const testsupport::Bytes wav = testsupport::read_bytes(dir / "headless.wav");
  const std::vector<std::int16_t> stream = samples_of(wav, 44);
  ASSERT_FALSE(stream.empty());
  ASSERT_NE(stream.front(), 0);  // the child sounds from its first frame

  // In the window the frames follow real time: the window may take frames
  // to open before the first sound, and a machine too busy to let the child
  // keep to its frames moves a tone by a frame. Such a run is tried again:
  // one of three must give the headless samples from the first sound on,
  // and every one must give the device the stream it wrote.
  std::string why = "not run";
  for (int attempt = 0; attempt < 3 && !why.empty(); ++attempt) {
    SCOPED_TRACE(testing::Message() << "attempt " << attempt + 1);
    const std::string device_file = dir / ("device" + std::to_string(attempt) + ".raw");
    const std::string window_file = dir / ("window" + std::to_string(attempt) + ".wav");
    // The file driver takes 512 samples every 13 ms, a little slower than
    // the 11.6 ms they last, so that it does not run dry for want of pace.
    const testsupport::RunResult window = run_child(
        {"PCEMU_DISPLAY=window", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + device_file,
         "SDL_DISKAUDIODELAY=13", "PCEMU_SOUND=" + window_file});
    ASSERT_TRUE(window.exited && window.status == 0) << window;
    EXPECT_EQ(pcemu_lines(window.err), 0u) << window.err;
    EXPECT_EQ(window.out, "played\n");
    const std::vector<std::int16_t> own = samples_of(testsupport::read_bytes(window_file), 44);
    EXPECT_EQ(holds(samples_of(testsupport::read_bytes(device_file), 0), own), "");
    const auto sounding = std::find_if(own.begin(), own.end(), [](std::int16_t v) { return v; });
    why = std::equal(sounding, own.end(), stream.begin(), stream.end())
              ? ""
              : "the window's stream is not the headless one";
    if (!why.empty()) std::fprintf(stderr, "window run %d: %s\n", attempt + 1, why.c_str());
  }
  EXPECT_EQ(why, "");
}

TEST_F(WindowSoundTest, NoSoundDeviceIsOneLineAndTheRunGoesOn) {
  testsupport::TempDir dir;
  const testsupport::RunResult r =
      run_child({"PCEMU_DISPLAY=window", "SDL_AUDIODRIVER=no-such-driver",
                 "PCEMU_SOUND=" + dir / "still.wav"});
  ASSERT_TRUE(r.exited && r.status == 0) << r;
  EXPECT_EQ(r.out, "played\n");
  EXPECT_EQ(pcemu_lines(r.err), 1u) << r.err;
  EXPECT_NE(r.err.find("pcemu: no sound device ("), std::string::npos) << r.err;
  // The file is written all the same.
  EXPECT_GT(testsupport::read_bytes(dir / "still.wav").size(), 44u);
}

}  // namespace
