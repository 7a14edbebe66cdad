// The speaker heard through SDL's audio, while the window is open.
//
// The device is opened at the first frame that makes a sound, so a program
// that never sounds never opens one: mono, 16-bit, 44,100 samples a second
// (SDL converts for a device that wants otherwise), fed the machine's own
// stream (speaker.h), the samples a WAV file of the same run holds. No
// device, or an SDL without audio, is a `pcemu:` line, once, and the run
// goes on silently.
//
// Latency. The device starts once kPrebufferFrames frames are queued, and
// takes kDeviceBufferSamples at a time: about 43 ms + 12 ms, 55 ms from a
// frame's start to its sound. The window paces frames at 70 a second of
// real time, the rate the device plays them at, so the queue stays about
// that long. When the program stops beginning frames (a long computation,
// a pause) and the queue runs dry, the device is paused rather than fed
// silence, and starts again once the prebuffer is queued again; so a gap in
// the frames is a gap in the sound, never a stutter of broken buffers. A
// queue grown past kMostQueuedFrames (the frames of a pause, played all at
// once as the clock catches up) is dropped, so that the latency comes back.
//
// Unless SDL_AUDIODRIVER names a driver, a device is looked for only where
// the system has one (/dev/snd, or a sound server's socket), so that a
// machine without sound gives the run's one line and not the lines the
// sound libraries would print while probing for one.
// When the run ends, what is queued is played out before the device is
// closed.
#pragma once

#include "pc/speaker.h"
#include "pc/window/sdl_api.h"

namespace pc::window {

inline constexpr std::size_t kPrebufferFrames = 3;
inline constexpr int kDeviceBufferSamples = 512;
inline constexpr std::size_t kMostQueuedFrames = 20;

class SdlAudio final : public SoundSink {
 public:
  explicit SdlAudio(const SdlApi& sdl) : sdl_(sdl) {}
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void play(const std::int16_t* samples, std::size_t count) override;
  void run_ending() override;

 private:
  bool open();
  void close();

  const SdlApi& sdl_;
  SDL_AudioDeviceID device_ = 0;
  bool tried_ = false;    // opening was tried, and said so if it failed
  bool running_ = false;  // the device is playing, not waiting for the prebuffer
};

}  // namespace pc::window
