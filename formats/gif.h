// GIF pictures through giflib: the first image of a file decoded from
// memory with its colour table and transparent index, and one 8-bit image
// encoded into memory.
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

// The first image, placed on the file's logical screen (where it leaves
// parts of the screen uncovered, those show the transparent index if there
// is one, else the background index). Interlaced images come out in row
// order. Later images of an animation are counted, not decoded, and the
// note says how many there are.
Result<Raster> decode(std::span<const std::uint8_t> bytes);

// One image with a 256-entry colour table made from `palette8`; with
// `transparent`, that index is marked transparent.
Result<std::vector<std::uint8_t>> encode_indexed(unsigned width, unsigned height,
                                                 const std::uint8_t* pixels,
                                                 const std::uint8_t* palette8,
                                                 std::optional<std::uint8_t> transparent);

}  // namespace formats::gif
