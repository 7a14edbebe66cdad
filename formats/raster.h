// A picture as any of the image formats decodes it, before the converter
// turns it into the kit's colour indices: either indices into a table of
// 8-bit colours, or red, green, blue and alpha for every pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/result.h"

namespace formats {

struct Raster {
  unsigned width = 0;
  unsigned height = 0;
  bool indexed = false;
  // Indexed: one index a pixel, row-major, top row first. Otherwise four
  // bytes a pixel: red, green, blue, alpha (255 opaque).
  std::vector<std::uint8_t> pixels;
  // Indexed: red, green, blue triples of 8 bits, at most 256 entries.
  std::vector<std::uint8_t> colours;
  // Indexed: the alpha of the first entries; entries past its end are opaque.
  std::vector<std::uint8_t> alpha;
  // Anything the reader had to assume, in words for the user; empty when
  // the file said everything itself.
  std::string note;

  std::size_t entries() const { return colours.size() / 3; }
};

}  // namespace formats
