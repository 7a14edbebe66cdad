// A picture of 8-bit colour indices with its palette of 6-bit levels: what
// the decoders of whole pictures (CEL, PCX) give and the CEL encoder takes.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/palette.h"

namespace formats {

struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> pixels;  // width x height indices, top row first
  Palette palette{};                 // 6-bit levels
};

}  // namespace formats
