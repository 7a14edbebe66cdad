// PCX on any file: a refused header or a file too short for a header and a
// palette changes nothing; otherwise the palette arrives as the file's last
// 768 bytes divided by 4, in the caller's buffer or in the DAC, and the frame
// buffer holds what a plain byte-at-a-time decoder makes of the data, colour
// 255 after the data runs out. Not a byte outside the frame buffer or the
// palette is written.
#include <algorithm>
#include <cstring>

#include "fuzz/checks/checks.h"
#include "fuzz/checks/scratch.h"
#include "pc/machine.h"
#include "rasterlib/rasterlib.h"

namespace fuzzcheck {
namespace {

constexpr std::size_t kPixels = 64000;
constexpr std::size_t kHeader = 128;
constexpr std::size_t kPalette = 768;
constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xA5;
constexpr std::uint8_t kUntouched = 0x5A;

unsigned word(Input f, std::size_t at) {
  return f[at] | f[at + 1] << 8;
}

bool decodable(Input f) {
  return f.size() >= kHeader + kPalette && f[0] == 0x0A && f[2] == 1 && f[3] == 8 &&
         word(f, 4) == 0 && word(f, 6) == 0 && word(f, 8) == 319 && word(f, 10) == 199 &&
         f[65] == 1 && word(f, 66) == 320;
}

// The decoding rule one byte at a time; false when the data ran out.
bool reference_decode(Input f, std::uint8_t* fb) {
  std::size_t at = kHeader;
  std::size_t k = 0;
  while (k < kPixels) {
    if (at == f.size()) break;
    const std::uint8_t b = f[at++];
    if (b < 0xC0) {
      fb[k++] = b;
      continue;
    }
    if (at == f.size()) break;
    const std::uint8_t v = f[at++];
    for (unsigned n = b & 0x3F; n > 0 && k < kPixels; --n) fb[k++] = v;
  }
  std::fill(fb + k, fb + kPixels, 0xFF);
  return k == kPixels;
}

// Memory with guard bytes on both sides of `size` bytes.
class Guarded {
 public:
  explicit Guarded(std::size_t size) : mem_(kGuard + size + kGuard, kGuardByte), size_(size) {
    std::fill(data(), data() + size, kUntouched);
  }
  std::uint8_t* data() { return mem_.data() + kGuard; }
  bool guards_intact() const {
    auto guard = [](std::uint8_t b) { return b == kGuardByte; };
    return std::all_of(mem_.begin(), mem_.begin() + kGuard, guard) &&
           std::all_of(mem_.end() - kGuard, mem_.end(), guard);
  }
  bool untouched() {
    return std::all_of(data(), data() + size_, [](std::uint8_t b) { return b == kUntouched; });
  }

 private:
  Bytes mem_;
  std::size_t size_;
};

}  // namespace

std::string pcx(Input f) {
  const std::string name = Scratch::fresh().put("in.pcx", f);
  const bool accepted = decodable(f);
  Bytes expected_fb(kPixels);
  const bool complete = accepted && reference_decode(f, expected_fb.data());
  std::uint8_t expected_pal[kPalette];
  if (accepted) {
    for (std::size_t i = 0; i < kPalette; ++i) expected_pal[i] = f[f.size() - kPalette + i] >> 2;
  }

  // Into the caller's palette; the DAC is left alone.
  pc::machine().reset();
  Guarded fb(kPixels), pal(kPalette);
  const std::int16_t result = rasterlib::PCX(name.c_str(), fb.data(), pal.data());
  if (!fb.guards_intact() || !pal.guards_intact())
    return "wrote outside the frame buffer or palette";
  if (result != (complete ? 1 : 0)) return complete ? "a whole picture failed" : "a failure gave 1";
  if (!std::ranges::all_of(pc::machine().vga().dac(), [](std::uint8_t b) { return b == 0; })) {
    return "the DAC changed although a palette buffer was given";
  }
  if (!accepted) {
    if (!fb.untouched() || !pal.untouched()) return "a refused file changed the frame or palette";
    return {};
  }
  if (std::memcmp(pal.data(), expected_pal, kPalette) != 0) return "palette is not the file's / 4";
  if (std::memcmp(fb.data(), expected_fb.data(), kPixels) != 0) {
    return "the frame buffer differs from the plain decoding";
  }

  // Without a palette buffer: the same pixels, the palette in the DAC.
  pc::machine().reset();
  Guarded fb2(kPixels);
  if (rasterlib::PCX(name.c_str(), fb2.data(), nullptr) != result) return "results differ";
  if (!fb2.guards_intact()) return "wrote outside the frame buffer";
  if (std::memcmp(fb2.data(), expected_fb.data(), kPixels) != 0) return "pixels differ";
  if (std::memcmp(pc::machine().vga().dac().data(), expected_pal, kPalette) != 0) {
    return "the DAC does not hold the file's palette";
  }
  return {};
}

}  // namespace fuzzcheck
