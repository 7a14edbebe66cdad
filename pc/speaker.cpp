// Averaging the speaker's square wave over each sample.
#include "pc/speaker.h"

#include <algorithm>

namespace pc {
namespace {

// Units of time the output is high in [0, d), d counted from a period's start.
std::uint64_t high_before(std::uint64_t d, std::uint64_t period, std::uint64_t high) {
  return d / period * high + std::min(d % period, high);
}

}  // namespace

void render_wave(const SpeakerWave& wave, std::uint64_t first, std::int16_t* out,
                 std::size_t count) {
  if (!wave.sounding) {
    std::fill(out, out + count, std::int16_t{0});
    return;
  }
  const std::uint64_t period = std::uint64_t{wave.period} * kUnitsPerTick;
  const std::uint64_t high = std::uint64_t{wave.high} * kUnitsPerTick;
  // Counted from the wave's origin, moved on by whole periods so that a
  // sample before the origin (earlier in the frame that wrote the count)
  // carries the same phase.
  SpeakerTime start = first * kUnitsPerSample;
  if (start < wave.origin) start += (wave.origin - start + period - 1) / period * period;
  std::uint64_t d = start - wave.origin;
  std::uint64_t below = high_before(d, period, high);
  constexpr auto span = static_cast<std::int64_t>(kUnitsPerSample);
  for (std::size_t i = 0; i < count; ++i) {
    d += kUnitsPerSample;
    const std::uint64_t next = high_before(d, period, high);
    const auto high_part = static_cast<std::int64_t>(next - below);
    below = next;
    out[i] = static_cast<std::int16_t>(kSpeakerAmplitude * (2 * high_part - span) / span);
  }
}

}  // namespace pc
