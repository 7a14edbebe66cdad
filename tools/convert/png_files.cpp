#include "tools/convert/png_files.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "base/mode13h.h"
#include "tools/convert/output_file.h"
#include "tools/convert/picture.h"

namespace celconv {
namespace {

// Deflate turns one byte into at most 1032.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

struct Claim {
  std::uint64_t pixels;
  std::uint64_t data_bytes;  // of pixel data, unfiltered
};

// What a PNG's header chunk claims, read from its fixed place (the first
// chunk, after the 8-byte signature).
std::optional<Claim> claimed_size(const std::vector<std::uint8_t>& b) {
  if (b.size() < 33 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  auto be32 = [&](std::size_t at) {
    return std::uint64_t{b[at]} << 24 | std::uint64_t{b[at + 1]} << 16 |
           std::uint64_t{b[at + 2]} << 8 | b[at + 3];
  };
  const std::uint64_t depth = b[24];
  const unsigned colour_type = b[25];
  const std::uint64_t channels = colour_type == 2   ? 3
                                 : colour_type == 4 ? 2
                                 : colour_type == 6 ? 4
                                                    : 1;
  const std::uint64_t pixels = be32(16) * be32(20);
  return Claim{pixels, pixels * channels * depth / 8};
}

}  // namespace

PngImage read_png(const std::string& name, unsigned max_width, unsigned max_height,
                  const std::string& limit, std::uint64_t max_pixels) {
  const Input in = read_input(name, max_pixels);
  if (in.longer) fail(name, "damaged PNG: longer than any PNG of its size can need");
  if (const std::optional<Claim> claim = claimed_size(in.bytes)) {
    // A header that claims more than the file's bytes could inflate to is
    // damaged, and the decoder says so before it takes any memory; one that
    // could be honest is held to the limit here.
    const bool could_be_honest = claim->data_bytes <= kMaxDeflateRatio * in.bytes.size();
    if (claim->pixels > max_pixels && could_be_honest) {
      fail_pixels(name, claim->pixels, max_pixels, "PNG picture");
    }
  }
  return value_or_fail(name, formats::png::decode(in.bytes, max_width, max_height, limit));
}

void write_indexed_png(base::FileReplacement& out, const std::string& name, unsigned width,
                       unsigned height, const std::uint8_t* pixels, const std::uint8_t* palette8) {
  const std::vector<std::uint8_t> bytes = value_or_fail(
      name, formats::png::encode_indexed(width, height, {pixels, std::size_t{width} * height},
                                         {palette8, base::kPaletteBytes}));
  write_or_fail(out, name, bytes.data(), bytes.size());
}

}  // namespace celconv
