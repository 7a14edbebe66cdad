#include "formats/gif_header.h"

#include <cstdint>
#include <cstring>

namespace formats::gif {

bool looks_like(std::span<const std::uint8_t> b) {
  return b.size() >= kSignatureSize && (std::memcmp(b.data(), "GIF87a", kSignatureSize) == 0 ||
                                        std::memcmp(b.data(), "GIF89a", kSignatureSize) == 0);
}

std::optional<std::pair<unsigned, unsigned>> screen(std::span<const std::uint8_t> b) {
  if (!looks_like(b) || b.size() < 10) return std::nullopt;
  return std::pair<unsigned, unsigned>{unsigned{b[6]} | unsigned{b[7]} << 8,
                                       unsigned{b[8]} | unsigned{b[9]} << 8};
}

std::optional<ImagePlace> first_image(std::span<const std::uint8_t> b) {
  constexpr std::size_t kScreenEnd = 13;  // signature, screen size, flags, background, aspect
  constexpr std::uint8_t kExtension = 0x21, kImage = 0x2C;
  if (!looks_like(b) || b.size() < kScreenEnd) return std::nullopt;
  auto u16 = [&](std::size_t at) { return unsigned{b[at]} | unsigned{b[at + 1]} << 8; };
  std::size_t at = kScreenEnd;
  if (b[10] & 0x80) at += 3 * (std::size_t{2} << (b[10] & 7));
  while (at < b.size()) {
    if (b[at] == kImage) {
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
