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

}  // namespace formats::gif
