// Pictures of every format the converter reads, brought to the kit's
// colour indices, and written in every format it makes: what the commands
// that take or make pictures share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/raster.h"
#include "tools/convert/colour_match.h"
#include "tools/convert/output_file.h"
#include "tools/convert/palette_files.h"
#include "tools/convert/picture.h"

namespace celconv {

// How a picture's colours become the kit's indices, as the command line asks.
struct ColourChoice {
  std::optional<PaletteFile> palette;  // --palette: the colours to take
  std::string palette_name;            // its file, for messages
  bool nearest = false;                // --nearest
  bool opaque_zero = false;            // --opaque-zero
};

// Any picture, told by its content: PNG, GIF, BMP, PCX or CEL. A picture
// wider than max_width or taller than max_height is refused before its
// pixels are decoded, with `limit` saying what holds no more. What a reader
// had to assume is given as a warning.
// A picture of more than `max_pixels` pixels is refused from its header.
formats::Raster read_picture(const std::string& name, unsigned max_width, unsigned max_height,
                             const std::string& limit, std::uint64_t max_pixels);
// A PCX picture of any depth, its notes given as warnings; from an input
// already read, or read here.
formats::Raster decode_pcx_raster(const std::string& name, const Input& in,
                                  std::uint64_t max_pixels);
formats::Raster read_pcx_raster(const std::string& name, std::uint64_t max_pixels);

// The picture in the kit's indices. With --palette, its colours are found
// in that palette (and the pixels moved to the nearest colour reported).
// Without, `fallback` decides: null gives the picture its own palette (an
// indexed picture's, or one made of its colours, `limit` saying what holds
// at most 256); a palette keeps an indexed picture's indices as they are and
// looks other pictures' colours up in it.
Picture kit_picture(const formats::Raster& raster, const std::string& name,
                    const ColourChoice& choice, const Palette* fallback, const std::string& limit);

struct PictureLook {
  bool transparent = false;  // --transparent: index 0 shows nothing
  unsigned scale = 1;        // --scale
  bool aspect = false;       // --aspect
};

// Writes indices with a palette of 8-bit levels (768 bytes) as PNG, GIF or
// BMP, told by the name's ending (.gif, .bmp; anything else PNG).
void write_picture(const std::string& name, unsigned width, unsigned height,
                   const std::vector<std::uint8_t>& pixels, const Palette& levels8,
                   const PictureLook& look);
// The same for a picture whose palette holds the kit's 6-bit levels.
void write_picture(const std::string& name, const Picture& picture, const PictureLook& look);
// What write_picture would write, in memory.
std::vector<std::uint8_t> encode_picture(const std::string& name, unsigned width, unsigned height,
                                         const std::vector<std::uint8_t>& pixels,
                                         const Palette& levels8, const PictureLook& look);
std::vector<std::uint8_t> encode_picture(const std::string& name, const Picture& picture,
                                         const PictureLook& look);
// 6-bit levels as 8-bit channels.
Palette channels_of(const Palette& levels);

// An 8-bit PCX of the picture, its palette scaled to 8-bit levels so that
// the library's PCX reads back exactly these 6-bit levels.
void write_pcx(const std::string& name, const Picture& picture);

// A CEL picture as a picture of any format: its palette scaled to 8 bits.
formats::Raster raster_of(const Picture& picture);

}  // namespace celconv
