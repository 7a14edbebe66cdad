/*
 * Reads a GIF's structure straight from its bytes, without giflib and without unpacking a pixel.
 * The two walks, first_image and layout, check the signature, step over the 13-byte screen header
 * and the global colour table, and then go from block to block by the lengths the file states.
 * What layout collects is what is_animation judges. No state is kept between calls, and bytes that
 * end early give nothing or a shorter list, not an error. A stated length can carry a position
 * past the end, so positions are compared with the size before they are read.
 */
#include "formats/gif_header.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace formats::gif {

bool looks_like(std::span<const std::uint8_t> b) {
  return b.size() >= kSignatureSize && (std::memcmp(b.data(), "GIF87a", kSignatureSize) == 0 ||
                                        std::memcmp(b.data(), "GIF89a", kSignatureSize) == 0);
}

std::optional<std::pair<unsigned, unsigned>> screen(std::span<const std::uint8_t> b) {
  // The signature's 6 bytes and the two 16-bit sides after it make 10.
  if (!looks_like(b) || b.size() < 10) return std::nullopt;
  // Low byte first: 0x40 0x01 is 64 + 256 = 320.
  return std::pair<unsigned, unsigned>{unsigned{b[6]} | unsigned{b[7]} << 8,
                                       unsigned{b[8]} | unsigned{b[9]} << 8};
}

std::optional<ImagePlace> first_image(std::span<const std::uint8_t> b) {
  constexpr std::size_t kScreenEnd = 13;  // signature, screen size, flags, background, aspect
  constexpr std::uint8_t kExtension = 0x21, kImage = 0x2C;
  if (!looks_like(b) || b.size() < kScreenEnd) return std::nullopt;
  auto u16 = [&](std::size_t at) { return unsigned{b[at]} | unsigned{b[at + 1]} << 8; };
  std::size_t at = kScreenEnd;
  // The top bit says a colour table follows, and the low three bits n give it 2 << n entries of 3
  // bytes: n = 7 means 256 entries, 768 bytes.
  if (b[10] & 0x80) at += 3 * (std::size_t{2} << (b[10] & 7));
  while (at < b.size()) {
    if (b[at] == kImage) {
      // The separator byte and four 16-bit fields.
      if (b.size() - at < 9) return std::nullopt;
      return ImagePlace{u16(at + 1), u16(at + 3), u16(at + 5), u16(at + 7)};
    }
    if (b[at] != kExtension) return std::nullopt;
    // The label, then blocks each led by its length, up to one of length 0.
    at += 2;
    while (at < b.size() && b[at] != 0) at += 1 + std::size_t{b[at]};
    ++at;
  }
  return std::nullopt;
}

}  // namespace formats::gif

namespace formats::gif {

Layout layout(std::span<const std::uint8_t> b) {
  constexpr std::size_t kScreenEnd = 13;
  constexpr std::uint8_t kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;
  constexpr std::uint8_t kControl = 0xF9, kApplication = 0xFF;
  Layout out;
  if (!looks_like(b) || b.size() < kScreenEnd) return out;
  auto u16 = [&](std::size_t at) { return unsigned{b[at]} | unsigned{b[at + 1]} << 8; };
  // Sub-blocks, each led by its length, up to one of length 0; where they end.
  auto past_blocks = [&](std::size_t at) {
    while (at < b.size() && b[at] != 0) at += 1 + std::size_t{b[at]};
    // May lie past the end of the bytes; the main loop's condition then stops the walk.
    return at + 1;
  };
  std::size_t at = kScreenEnd;
  if (b[10] & 0x80) at += 3 * (std::size_t{2} << (b[10] & 7));
  // Held from a control extension until the next image takes it, then set back to 0.
  unsigned delay = 0;
  while (at < b.size() && b[at] != kTrailer) {
    if (b[at] == kImage) {
      // One byte more than first_image asks for, as the flags that tell of a local colour table
      // are needed too. An image is listed before its data is walked, so one with its data cut off
      // still counts.
      if (b.size() - at < 10) break;
      out.blocks.push_back({ImagePlace{u16(at + 1), u16(at + 3), u16(at + 5), u16(at + 7)}, delay});
      delay = 0;
      const std::uint8_t flags = b[at + 9];
      at += 10;
      if (flags & 0x80) at += 3 * (std::size_t{2} << (flags & 7));
      at = past_blocks(at + 1);  // past the code size and the data
      continue;
    }
    if (b[at] != kExtension || b.size() - at < 3) break;
    const std::uint8_t label = b[at + 1];
    // The sub-block's length is at + 2, its flags at + 3 and the delay at + 4, low byte first.
    if (label == kControl && b[at + 2] >= 4 && b.size() - at >= 7) {
      delay = 10 * u16(at + 4);
    }
    if (label == kApplication && b[at + 2] == 11 && b.size() - at >= 14 &&
        (std::memcmp(&b[at + 3], "NETSCAPE2.0", 11) == 0 ||
         std::memcmp(&b[at + 3], "ANIMEXTS1.0", 11) == 0)) {
      out.loops = true;
    }
    at = past_blocks(at + 2);
  }
  return out;
}

bool is_animation(const Layout& layout, unsigned screen_width, unsigned screen_height) {
  if (layout.blocks.size() < 2) return false;
  if (layout.loops) return true;
  for (const BlockPlace& block : layout.blocks) {
    if (block.delay_ms > 0) return true;
  }
  // Whether any two blocks overlap, told by marking what each covers; the
  // marks cost no more than the screen, since the first overlap ends it.
  std::vector<std::uint8_t> covered(std::size_t{screen_width} * screen_height, 0);
  for (const BlockPlace& block : layout.blocks) {
    const ImagePlace& p = block.place;
    const unsigned right = std::min(screen_width, p.left + p.width);
    const unsigned bottom = std::min(screen_height, p.top + p.height);
    if (p.left >= right) continue;
    for (unsigned y = p.top; y < bottom; ++y) {
      std::uint8_t* row = covered.data() + std::size_t{y} * screen_width;
      // Each row is searched before it is marked, so a block never meets its own marks. On a
      // screen 320 wide, blocks 160 wide at 0 and at 160 mark columns 0 to 159 and 160 to 319 and
      // do not overlap.
      if (std::find(row + p.left, row + right, 1) != row + right) return true;
      std::fill(row + p.left, row + right, 1);
    }
  }
  return false;
}

}  // namespace formats::gif
