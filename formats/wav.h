// WAV files of 16-bit PCM samples: the 44-byte header (a RIFF chunk holding
// a "fmt " chunk of 16 bytes and a "data" chunk) and the samples after it,
// little-endian, channels interleaved. The sound the emulated PC writes is
// one of these, mono at 44,100 samples a second.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

inline constexpr std::size_t kWavHeaderBytes = 44;
// What the 32-bit sizes of the layout can describe.
inline constexpr std::uint64_t kWavMostDataBytes = 0xFFFFFFFFu - (kWavHeaderBytes - 8);

// The header in front of `data_bytes` bytes of samples (at most
// kWavMostDataBytes).
std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::uint32_t sample_rate,
                                                     std::uint16_t channels,
                                                     std::uint32_t data_bytes);

// Appends samples as the layout keeps them.
void append_wav_samples(std::vector<std::uint8_t>& out, const std::int16_t* samples,
                        std::size_t count);

struct WavSound {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::vector<std::int16_t> samples;  // interleaved
};

// A 16-bit PCM file in memory: chunks before, between and after "fmt " and
// "data" are skipped. False, with `why`, for anything else or a file cut
// short.
bool decode_wav(const std::uint8_t* data, std::size_t size, WavSound& sound, std::string& why);

}  // namespace formats
