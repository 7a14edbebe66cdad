// The kit's own files as the converter reads and writes them: CEL pictures,
// the PCX palette's origin, bare PAL palettes and RSD sprite sets. Each input
// is read once, whole, and decoded by formats/, which checks the whole file
// before anything is converted and says precisely what it refuses; every
// writer goes through a temporary (output_file.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/cel.h"
#include "formats/pcx.h"
#include "formats/rsd.h"
#include "tools/convert/input_file.h"
#include "tools/convert/picture.h"

namespace celconv {

using Bytes = std::span<const std::uint8_t>;

// The largest side a CEL file's 16-bit width and height fields hold. An
// RSD's sprites hold at most 255 (kSpriteSide).
inline constexpr unsigned kCelSide = formats::cel::kLargestSide;
inline constexpr unsigned kSpriteSide = formats::rsd::kLargestSide;

// An 8-bit uncompressed CEL with a palette of 6-bit levels, no shorter than
// its picture (bytes after the picture are ignored). `name` is where the
// bytes came from, for the messages.
Picture decode_cel(const std::string& name, Bytes bytes);
Picture read_cel(const std::string& name, std::uint64_t max_pixels = kDefaultMaxPixels);
void write_cel(const std::string& name, const Picture& picture);

// What the user is told of where a picture's palette came from.
const char* palette_origin(formats::pcx::PaletteSource source);

// A PAL file: exactly 768 bytes of 6-bit levels.
Palette decode_pal(const std::string& name, Bytes bytes);
Palette read_pal(const std::string& name);
void write_pal(const std::string& name, const Palette& palette);

// An RSD's sprites, each owning its pixels (formats/rsd.h).
using Sprite = formats::rsd::Sprite;
std::vector<Sprite> decode_rsd(const std::string& name, Bytes bytes);
std::vector<Sprite> read_rsd(const std::string& name, std::uint64_t max_pixels = kDefaultMaxPixels);
// At most 32,767 sprites, each at most kSpriteSide on a side.
void write_rsd(const std::string& name, const std::vector<Sprite>& sprites);

}  // namespace celconv
