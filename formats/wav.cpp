// The WAV layout, written and read.
#include "formats/wav.h"

#include <cstring>

#include "formats/bytes.h"

namespace formats {
namespace {

// Builds and reads WAV data in memory. Writing takes two steps, the fixed header and then the
// samples appended after it, so the caller must know the sample byte count before the header is
// made. Reading walks the chunks in file order, takes the format from "fmt " and stops at the
// first "data" chunk.
constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint32_t kFmtBytes = 16;

// Compares four bytes without the tag's terminator, so the caller must have checked that four are
// readable.
bool tag_is(const std::uint8_t* p, const char* tag) {
  return std::memcmp(p, tag, 4) == 0;
}

void put_tag(std::uint8_t* p, const char* tag) {
  std::memcpy(p, tag, 4);
}

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::uint32_t sample_rate,
                                                     std::uint16_t channels,
                                                     std::uint32_t data_bytes) {
  std::array<std::uint8_t, kWavHeaderBytes> h{};
  const auto block = static_cast<std::uint16_t>(channels * kBitsPerSample / 8);
  put_tag(&h[0], "RIFF");
  // The RIFF size leaves out its own tag and size field: 2000 data bytes give 2036.
  write_u32(&h[4], data_bytes + static_cast<std::uint32_t>(kWavHeaderBytes - 8));
  put_tag(&h[8], "WAVE");
  put_tag(&h[12], "fmt ");
  write_u32(&h[16], kFmtBytes);
  write_u16(&h[20], kPcm);
  write_u16(&h[22], channels);
  write_u32(&h[24], sample_rate);
  // Bytes per second: mono has a block of 2, so 44,100 Hz gives 88,200.
  write_u32(&h[28], sample_rate * block);
  write_u16(&h[32], block);
  write_u16(&h[34], kBitsPerSample);
  put_tag(&h[36], "data");
  write_u32(&h[40], data_bytes);
  return h;
}

void append_wav_samples(std::vector<std::uint8_t>& out, const std::int16_t* samples,
                        std::size_t count) {
  const std::size_t at = out.size();
  out.resize(at + 2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    write_u16(&out[at + 2 * i], static_cast<std::uint16_t>(samples[i]));
  }
}

bool decode_wav(const std::uint8_t* data, std::size_t size, WavSound& sound, std::string& why) {
  if (size < 12 || !tag_is(data, "RIFF") || !tag_is(data + 8, "WAVE")) {
    why = "not a WAV file";
    return false;
  }
  bool have_format = false;
  std::size_t at = 12;
  while (size - at >= 8) {
    const std::uint8_t* chunk = data + at;
    const std::uint32_t length = read_u32(chunk + 4);
    // Subtracting from what remains, at least 8 here, avoids a sum that could overflow.
    if (length > size - at - 8) {
      why = "a chunk runs past the end of the file";
      return false;
    }
    const std::uint8_t* body = chunk + 8;
    if (tag_is(chunk, "fmt ")) {
      if (length < kFmtBytes || read_u16(body) != kPcm || read_u16(body + 14) != kBitsPerSample) {
        why = "not 16-bit PCM";
        return false;
      }
      sound.channels = read_u16(body + 2);
      sound.sample_rate = read_u32(body + 4);
      have_format = true;
    } else if (tag_is(chunk, "data")) {
      if (!have_format) {
        why = "samples before the format";
        return false;
      }
      // An odd last byte is dropped: length 5 gives 2 samples.
      sound.samples.resize(length / 2);
      for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        sound.samples[i] = static_cast<std::int16_t>(read_u16(body + 2 * i));
      }
      return true;
    }
    at += 8 + length + (length & 1);  // chunks are padded to even lengths
    // An odd last chunk without its pad byte puts `at` one past `size`, and `size - at` would wrap
    // to a huge value.
    if (at > size) break;
  }
  why = have_format ? "no samples" : "no format";
  return false;
}

}  // namespace formats
