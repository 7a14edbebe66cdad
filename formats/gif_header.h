// What a GIF says of itself in its first bytes: the signature ("GIF87a" or
// "GIF89a") and the logical screen's size after it, both little-endian
// 16-bit. Standard library only, for the kind test and the bounded reads;
// decoding is gif.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace formats::gif {

inline constexpr std::size_t kSignatureSize = 6;

bool looks_like(std::span<const std::uint8_t> bytes);

// The size of the logical screen the file claims; nothing when it is cut off.
std::optional<std::pair<unsigned, unsigned>> screen(std::span<const std::uint8_t> bytes);

// Where the first image stands on the screen, as its descriptor says; found
// past the colour table and the extensions before it. Nothing when the
// bytes end, or hold no image, before one.
struct ImagePlace {
  unsigned left = 0, top = 0, width = 0, height = 0;
};
std::optional<ImagePlace> first_image(std::span<const std::uint8_t> bytes);

}  // namespace formats::gif
