// PNG files for the converter: read whole and decoded by the PNG bridge of
// formats/, into either the palette's indices or 8-bit red, green, blue
// triples; indexed PNGs encoded there and written through a temporary.
#pragma once

#include <cstdint>
#include <string>

#include "base/file_replace.h"
#include "formats/png.h"
#include "tools/convert/output_file.h"

namespace celconv {

using PngImage = formats::png::Image;

// Reads `name`, refusing before any pixel is decoded a picture wider than
// max_width or taller than max_height, with `limit` saying what holds at most
// that. Throws a Failure for a missing, unreadable, damaged or oversized file.
PngImage read_png(const std::string& name, unsigned max_width, unsigned max_height,
                  const std::string& limit, std::uint64_t max_pixels = kDefaultMaxPixels);

// Writes an 8-bit indexed PNG with a 256-entry palette of 8-bit levels
// (768 bytes) into the temporary of `out`. Throws on failure.
void write_indexed_png(base::FileReplacement& out, const std::string& name, unsigned width,
                       unsigned height, const std::uint8_t* pixels, const std::uint8_t* palette8);

}  // namespace celconv
