// Queueing the speaker's frames for SDL's audio device.
#include "pc/window/sdl_audio.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pc::window {
namespace {

constexpr std::uint32_t kBytesPerFrame = kSamplesPerFrame * sizeof(std::int16_t);
// A run's last queued sound gets this long beyond what is queued to be played.
constexpr std::uint32_t kDrainMarginMs = 100;

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Whether this system has somewhere a sound could go.
bool system_has_sound() {
  if (std::getenv("SDL_AUDIODRIVER") != nullptr || std::getenv("PULSE_SERVER") != nullptr) {
    return true;
  }
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run != nullptr && *run != '\0') {
    const std::string dir = run;
    if (exists(dir + "/pulse/native") || exists(dir + "/pipewire-0")) return true;
  }
  return exists("/dev/snd");
}

}  // namespace

SdlAudio::~SdlAudio() {
  close();
}

bool SdlAudio::open() {
  if (tried_) return device_ != 0;
  tried_ = true;
  const char* why = "this SDL has no audio";
  if (!system_has_sound()) {
    why = "none found: no /dev/snd and no sound server";
  } else if (sdl_.has_audio()) {
    if (sdl_.InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = static_cast<int>(kSoundRate);
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = kDeviceBufferSamples;
      SDL_AudioSpec have{};
      device_ = sdl_.OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device_ == 0) why = sdl_.GetError();
  }
  if (device_ == 0) {
    std::fprintf(stderr, "pcemu: no sound device (%s); the run goes on silently\n", why);
    return false;
  }
  return true;
}

void SdlAudio::play(const std::int16_t* samples, std::size_t count) {
  if (device_ == 0) {
    // Silence before the first sound need not open a device at all.
    if (tried_ || std::all_of(samples, samples + count, [](std::int16_t s) { return s == 0; }))
      return;
    if (!open()) return;
  }
  if (running_ && sdl_.GetQueuedAudioSize(device_) == 0) {
    // Ran dry: wait for a prebuffer again rather than play broken bits.
    sdl_.PauseAudioDevice(device_, 1);
    running_ = false;
  }
  if (sdl_.GetQueuedAudioSize(device_) > kMostQueuedFrames * kBytesPerFrame) {
    sdl_.ClearQueuedAudio(device_);
  }
  sdl_.QueueAudio(device_, samples, static_cast<std::uint32_t>(count * sizeof(std::int16_t)));
  if (!running_ && sdl_.GetQueuedAudioSize(device_) >= kPrebufferFrames * kBytesPerFrame) {
    sdl_.PauseAudioDevice(device_, 0);
    running_ = true;
  }
}

void SdlAudio::run_ending() {
  if (device_ == 0) return;
  sdl_.PauseAudioDevice(device_, 0);
  running_ = true;
  // Played out at its own pace, then the device's last buffer.
  const std::uint32_t queued = sdl_.GetQueuedAudioSize(device_);
  const std::uint32_t most_ms =
      queued / sizeof(std::int16_t) * 1000 / static_cast<std::uint32_t>(kSoundRate) + 1000;
  for (std::uint32_t waited = 0; sdl_.GetQueuedAudioSize(device_) > 0 && waited < most_ms;
       waited += 5) {
    sdl_.Delay(5);
  }
  sdl_.Delay(2 * kDeviceBufferSamples * 1000 / kSoundRate + kDrainMarginMs);
  close();
}

void SdlAudio::close() {
  if (device_ == 0) return;
  sdl_.CloseAudioDevice(device_);
  device_ = 0;
  running_ = false;
}

}  // namespace pc::window
