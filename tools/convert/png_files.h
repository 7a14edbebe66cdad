// PNG files through libpng: any PNG read into either its palette's indices
// or 8-bit red, green, blue triples, and indexed PNGs written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_replace.h"

namespace celconv {

struct PngImage {
  unsigned width = 0;
  unsigned height = 0;
  bool indexed = false;
  // Indexed: one palette index a pixel. Otherwise red, green, blue, 8 bits
  // each: 16-bit samples are scaled down, greys spread to all three, and an
  // alpha channel or transparent colour is dropped.
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> palette;  // indexed only: the PLTE's triples, 8-bit
};

// Reads `name`, refusing before any pixel is decoded a picture wider than
// max_width or taller than max_height, with `limit` saying what holds at most
// that. Throws a Failure for a missing, unreadable, damaged or oversized file.
PngImage read_png(const std::string& name, unsigned max_width, unsigned max_height,
                  const std::string& limit);

// Writes an 8-bit indexed PNG with a 256-entry palette of 8-bit levels
// (768 bytes) into the temporary of `out`. Throws on failure.
void write_indexed_png(base::FileReplacement& out, const std::string& name, unsigned width,
                       unsigned height, const std::uint8_t* pixels, const std::uint8_t* palette8);

}  // namespace celconv
