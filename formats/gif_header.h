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
#include <vector>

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

// Every image block of a file, with what its graphic control extension
// says, found by walking the blocks without decoding any: enough to tell a
// still made of several blocks from an animation, and to bound the work of
// composing them, before any memory is taken for pixels. The walk stops at
// the trailer or where the bytes stop making sense; the decoder names that.
struct BlockPlace {
  ImagePlace place;
  unsigned delay_ms = 0;  // the extension's delay, in hundredths of a second times 10
};
struct Layout {
  std::vector<BlockPlace> blocks;
  bool loops = false;  // an application extension asks for the blocks to be played over
};
Layout layout(std::span<const std::uint8_t> bytes);

// A viewer plays several blocks as an animation when one of them is to be
// shown for a while, or the file asks to be played over, or a later block
// covers part of an earlier one (then which is seen depends on when the
// viewer stops). Blocks that only tile the screen, shown without delay, make
// one still picture however they are shown.
bool is_animation(const Layout& layout, unsigned screen_width, unsigned screen_height);

}  // namespace formats::gif
