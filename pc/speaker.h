// The speaker's sound as a stream of samples, made from the emulated clock.
//
// The stream is mono, 16-bit, at kSoundRate (44,100) samples a second: 630
// for each frame of the 70 a second the BIOS clock counts, so that a run
// gives the same samples every time. A frame's samples are made as the next
// frame begins (or the run ends), from the timer chip as it is then
// (interval_timer.h): the speaker is heard in steps of a frame, and a tone
// turned on and off again within one frame is not heard. The wave keeps its
// phase from the moment its count was written, so a tone held across frames
// runs on without a seam. Machine (machine.h) says which clock and when.
//
// Each sample is the speaker's level averaged over the sample's span of
// time, between -kSpeakerAmplitude (the output low) and +kSpeakerAmplitude
// (high): so a tone above half the sample rate is heard as the average it
// makes rather than as an alias, and a speaker that is off, gated off, or
// held by a one-shot mode is 0, silence.
//
// What hears the stream is a SoundSink: the WAV file of PCEMU_SOUND
// (devices.h), the window's audio (pc/window), the page's (pc/web).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/interval_timer.h"

namespace pc {

inline constexpr std::uint64_t kFramesPerSecond = 70;
inline constexpr std::size_t kSamplesPerFrame = kSoundRate / kFramesPerSecond;
inline constexpr std::int16_t kSpeakerAmplitude = 8000;

class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // The next samples of the stream, in order, a frame at a time.
  virtual void play(const std::int16_t* samples, std::size_t count) = 0;
  // The stream has ended: the run is over.
  virtual void run_ending() {}
};

// `count` samples of `wave`, the first being sample number `first` of the
// emulated clock (sample n spans n * kUnitsPerSample to the next).
void render_wave(const SpeakerWave& wave, std::uint64_t first, std::int16_t* out,
                 std::size_t count);

}  // namespace pc
