#include "formats/pcx.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/bytes.h"

namespace formats::pcx {
namespace {

std::string str(std::size_t n) {
  return std::to_string(n);
}

constexpr unsigned kWidth = base::kScreenWidth;
constexpr unsigned kHeight = base::kScreenHeight;

Error cut_off(std::size_t length) {
  return Error{"PCX file cut off: a header and a palette take " + str(kMinimumSize) +
               " bytes, the file has " + str(length)};
}

}  // namespace

Result<Header> read_header(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes[0] != kManufacturer) {
    return Error{"not a PCX file (its first byte is not 0A)"};
  }
  if (bytes.size() < kHeaderSize) return cut_off(bytes.size());
  const std::uint8_t* b = bytes.data();
  auto word = [b](std::size_t at) { return read_u16(b + at); };
  return Header{b[0],
                b[1],
                b[2],
                b[3],
                word(kWindowOffset),
                word(kWindowOffset + 2),
                word(kWindowOffset + 4),
                word(kWindowOffset + 6),
                word(12),
                word(14),
                b[kPlanesOffset],
                word(kBytesPerLineOffset),
                word(kPaletteTypeOffset)};
}

bool describes_screen(const Header& h) {
  return h.manufacturer == kManufacturer && h.encoding == kEncodingRunLength &&
         h.bits_per_pixel == kBitsPerPixel && h.xmin == 0 && h.ymin == 0 && h.xmax == kWidth - 1 &&
         h.ymax == kHeight - 1 && h.planes == kPlanes && h.bytes_per_line == kWidth;
}

Status check(std::span<const std::uint8_t> bytes) {
  Result<Header> header = read_header(bytes);
  if (!header) return Error{header.message()};
  if (bytes.size() < kMinimumSize) return cut_off(bytes.size());
  const Header& h = header.value();
  if (!describes_screen(h)) {
    const unsigned width = (h.xmax - h.xmin + 1u) & 0xFFFF;
    const unsigned height = (h.ymax - h.ymin + 1u) & 0xFFFF;
    return Error{"a " + str(width) + " x " + str(height) + " PCX picture of " +
                 str(h.bits_per_pixel) + " bits in " + str(h.planes) + " plane(s), " +
                 str(h.bytes_per_line) + " bytes a line, encoding " + str(h.encoding) +
                 "; only run-length-encoded " + str(kWidth) + " x " + str(kHeight) +
                 " pictures of 8 bits in 1 plane are read"};
  }
  return Done{};
}

PaletteSource palette_source(std::span<const std::uint8_t> bytes) {
  // The marker must lie after the header to be one.
  const bool marked =
      bytes.size() > kMinimumSize && bytes[bytes.size() - kPaletteSize - 1] == kPaletteMarker;
  return marked ? PaletteSource::kAfterMarker : PaletteSource::kUnmarked;
}

Palette dac_levels(std::span<const std::uint8_t> levels8) {
  Palette p;
  for (std::size_t i = 0; i < kPaletteSize; ++i) p[i] = static_cast<std::uint8_t>(levels8[i] >> 2);
  return p;
}

#if defined(__wasm_simd128__)
namespace {
typedef std::uint8_t Lane __attribute__((vector_size(16)));
static_assert(kRunCount + 1 == 4 * sizeof(Lane));
}  // namespace
#endif

std::size_t PixelDecoder::feed(std::span<const std::uint8_t> data) {
  const std::uint8_t* p = data.data();
  const std::uint8_t* const end = p + data.size();
  std::uint8_t* out = out_;
  std::uint8_t* const last = last_;
  if (pending_run_ >= 0 && p < end) {
    const std::size_t n =
        std::min(static_cast<std::size_t>(pending_run_), static_cast<std::size_t>(last - out));
    std::memset(out, *p++, n);
    out += n;
    pending_run_ = -1;
  }
  // The bulk. Far enough from the last pixel, a run stores a fixed 16 or 64
  // bytes of its colour, which the compiler turns into a few wide stores, and
  // moves on by its real length, so that the surplus is overwritten by the
  // pixels that follow. Nothing lands outside the frame, and two bytes at
  // hand hold a whole run.
#if defined(__wasm_simd128__)
  // The same loop, in rounds of as many steps as certainly keep within both
  // bounds (a step takes at most 2 bytes and moves at most 63 pixels on),
  // so that a step tests neither bound, and with 16 steps written out in a
  // row, so that the loop's own test and the engine's own work at every turn
  // of a loop come once in 16 steps. A picture of noise, nearly every step
  // one pixel, took 2 to 3 times its native time with the bounds tested at
  // every step, and 1.3 to 1.4 times with 4 or 8 steps in a row; a loop of
  // 16 steps is not laid out by the compiler and took 3 times. It stops
  // exactly where the loop below does.
  for (;;) {
    const std::ptrdiff_t room = last - out - (kRunCount + 1);
    const std::ptrdiff_t left = end - p - 2;
    if (room < 0 || left < 0) break;
    const auto step = [&p, &out] {
      const std::uint8_t b = *p++;
      if (b < kRunFlags) {
        *out++ = b;
        return;
      }
      const std::uint8_t colour = *p++;
      const unsigned n = b & kRunCount;
      // In WebAssembly the memsets become eight 8-byte stores, and runs
      // decoded at half the speed; whole 16-byte vectors are four.
      // (Natively the memsets are faster: the vectors took the mixed
      // picture from 37 to 81 us.)
      const Lane v = Lane{} + colour;
      std::memcpy(out, &v, sizeof v);
      if (n > 16) {
        std::memcpy(out + 16, &v, sizeof v);
        std::memcpy(out + 32, &v, sizeof v);
        std::memcpy(out + 48, &v, sizeof v);
      }
      out += n;
    };
    std::ptrdiff_t steps = std::min(room / kRunCount, left / 2) + 1;
    for (; steps >= 16; steps -= 16) {
      step();
      step();
      step();
      step();
      step();
      step();
      step();
      step();
      step();
      step();
      step();
      step();
      step();
      step();
      step();
      step();
    }
    for (; steps > 0; --steps) step();
  }
#else
  while (last - out >= kRunCount + 1 && end - p >= 2) {
    const std::uint8_t b = *p++;
    if (b < kRunFlags) {
      *out++ = b;
      continue;
    }
    const std::uint8_t colour = *p++;
    const unsigned n = b & kRunCount;
    std::memset(out, colour, 16);
    if (n > 16) std::memset(out + 16, colour, kRunCount + 1 - 16);
    out += n;
  }
#endif
  // Near the last pixel, runs are cut there.
  while (out < last && end - p >= 2) {
    const std::uint8_t b = *p++;
    if (b < kRunFlags) {
      *out++ = b;
      continue;
    }
    const std::size_t n =
        std::min<std::size_t>(b & kRunCount, static_cast<std::size_t>(last - out));
    std::memset(out, *p++, n);
    out += n;
  }
  // The piece's last byte: a pixel, or a run whose colour comes next.
  if (out < last && p < end) {
    const std::uint8_t b = *p++;
    if (b < kRunFlags) {
      *out++ = b;
    } else {
      pending_run_ = b & kRunCount;
    }
  }
  out_ = out;
  return static_cast<std::size_t>(p - data.data());
}

void PixelDecoder::finish() {
  std::memset(out_, kPastEnd, static_cast<std::size_t>(last_ - out_));
  out_ = last_;
  pending_run_ = -1;
}

bool decode_pixels(std::span<const std::uint8_t> data, std::uint8_t* frame) {
  PixelDecoder decoder(frame);
  decoder.feed(data);
  if (decoder.complete()) return true;
  decoder.finish();
  return false;
}

Result<Decoded> decode(std::span<const std::uint8_t> bytes) {
  if (Status ok = check(bytes); !ok) return Error{ok.message()};
  Decoded d;
  Picture& p = d.picture;
  p.width = kWidth;
  p.height = kHeight;
  p.pixels.resize(kFrameBytes);
  if (!decode_pixels(bytes.subspan(kHeaderSize), p.pixels.data())) {
    return Error{"PCX pixel data ends before the picture's " + str(kFrameBytes) + " pixels"};
  }
  const auto levels8 = bytes.last(kPaletteSize);
  std::copy(levels8.begin(), levels8.end(), d.levels8.begin());
  p.palette = dac_levels(levels8);
  d.palette_source = palette_source(bytes);
  return d;
}

}  // namespace formats::pcx
