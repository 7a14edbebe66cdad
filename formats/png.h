// The PNG bridge, through libpng: any PNG decoded from memory into either its
// palette's indices or 8-bit red, green, blue triples, and 8-bit indexed PNGs
// encoded into memory. A target of its own (formats_png), so that the rest of
// formats/ needs only the standard library.
//
//   decode(bytes, max_width, max_height, limit)   refuses, before any pixel is
//       decoded, a picture larger than the limits, and one whose header
//       claims more pixel data than the bytes can hold
//   encode_indexed(width, height, pixels, palette8)
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/png_header.h"
#include "formats/raster.h"
#include "formats/result.h"

namespace formats::png {

struct Image {
  unsigned width = 0;
  unsigned height = 0;
  bool indexed = false;
  // Indexed: one palette index a pixel. Otherwise red, green, blue, 8 bits
  // each: 16-bit samples are scaled down, greys spread to all three, and an
  // alpha channel or transparent colour is dropped.
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> palette;  // indexed only: the PLTE's triples, 8-bit
  std::vector<std::uint8_t> alpha;    // decode_raster, indexed only: the tRNS's entries
};

// Fails for what is not a PNG ("not a PNG file"), a damaged one ("damaged
// PNG: ..."), one whose header claims more pixel data than the bytes can
// hold, and a picture wider than max_width or taller than max_height: "a
// 400 x 300 picture; " followed by `limit`, which says what holds no more.
Result<Image> decode(std::span<const std::uint8_t> bytes, unsigned max_width, unsigned max_height,
                     std::string_view limit);

// Width x height colour indices (rows top to bottom, no gaps) with a palette
// of palette8.size() / 3 entries of 8-bit red, green, blue (1-256 of them;
// every index must be below that). Each side must be at least 1.
// The same picture with its transparency: an indexed one keeps its
// palette's alpha (tRNS), and any other comes as red, green, blue, alpha
// (a transparent colour becomes alpha 0, a picture without alpha opaque).
Result<Raster> decode_raster(std::span<const std::uint8_t> bytes, unsigned max_width,
                             unsigned max_height, std::string_view limit);

// `alpha` gives the first entries' alpha (tRNS); entries past its end are opaque.
Result<std::vector<std::uint8_t>> encode_indexed(unsigned width, unsigned height,
                                                 std::span<const std::uint8_t> pixels,
                                                 std::span<const std::uint8_t> palette8,
                                                 std::span<const std::uint8_t> alpha = {});

}  // namespace formats::png
