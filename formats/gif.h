// GIF pictures through giflib: a file's image blocks decoded from memory and
// composed on its logical screen as a viewer shows them (a still picture, or
// every frame of an animation), and 8-bit pictures encoded into memory, one
// or a sequence of frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "formats/gif_header.h"
#include "formats/raster.h"

namespace formats::gif {

// The picture a viewer shows. Blocks are composed on the logical screen,
// each where its descriptor puts it, its transparent index leaving what is
// under it, and each disposed of as its graphic control extension says
// before the next is drawn. Parts of the screen no block covers show the
// transparent index if the first block has one, else index 0; a block
// disposed of leaves them see-through if it or the first block has a
// transparent index, else the background index.
// Interlaced images come out in row order.
//
// A still made of several blocks (is_animation, gif_header.h) is all of
// them composed; of an animation only the first frame is, the later ones
// counted, and the note says how many there are. Blocks of one colour table
// keep its indices; blocks of different tables are given the union of the
// colours they use, or are colours, not indices, when that passes 256.
Result<Raster> decode(std::span<const std::uint8_t> bytes);

// Every frame, as a viewer shows each in turn: the screen after each block
// is drawn, in the colours decode gives, with the delay the block's
// extension asks for (0 when none). Frames times the screen's pixels are
// held to `max_pixels` before any is decoded.
struct Animation {
  std::vector<Raster> frames;
  std::vector<unsigned> delays_ms;
};
Result<Animation> decode_frames(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels);

// Frames of one size, all in the colours of `palette8` (256 entries), shown
// for their delays and played over for ever; with `transparent`, that index
// is see-through and each frame clears the screen before the next.
struct Frame {
  const std::uint8_t* pixels;
  unsigned delay_ms;
};
Result<std::vector<std::uint8_t>> encode_animation(unsigned width, unsigned height,
                                                   std::span<const Frame> frames,
                                                   const std::uint8_t* palette8,
                                                   std::optional<std::uint8_t> transparent);

// One image with a 256-entry colour table made from `palette8`; with
// `transparent`, that index is marked transparent.
Result<std::vector<std::uint8_t>> encode_indexed(unsigned width, unsigned height,
                                                 const std::uint8_t* pixels,
                                                 const std::uint8_t* palette8,
                                                 std::optional<std::uint8_t> transparent);

}  // namespace formats::gif
