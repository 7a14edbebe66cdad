// Pictures of every format the converter reads, brought to the kit's
// colour indices, and written in every format it makes: what the commands
// that take or make pictures share. The reading and the colour choices are
// formats/load.h's; here are the files, the names in the messages and the
// warnings on standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/colour_match.h"
#include "formats/encode.h"
#include "formats/load.h"
#include "formats/raster.h"
#include "tools/convert/input_file.h"
#include "tools/convert/palette_files.h"
#include "tools/convert/picture.h"

namespace celconv {

using formats::channels_of;
using formats::ExactColours;
using formats::raster_of;
using PictureLook = formats::Look;

// How a picture's colours become the kit's indices, as the command line asks.
struct ColourChoice {
  std::optional<PaletteFile> palette;           // --palette: the colours to take
  std::string palette_name;                     // its file, for messages
  bool nearest = false;                         // --nearest
  bool opaque_zero = false;                     // --opaque-zero
  const formats::Original* original = nullptr;  // --original, read
  unsigned alpha_threshold = 1;                 // --alpha-threshold
};

// The limits of a read as the converter states them in its messages.
formats::Limits limits_for(unsigned max_width, unsigned max_height, const std::string& limit,
                           std::uint64_t max_pixels);

// Any picture, told by its content: PNG, GIF, BMP, PCX or CEL. A picture
// wider than max_width or taller than max_height is refused, with `limit`
// saying what holds no more; one of more than `max_pixels` pixels is
// refused from its header. What a reader had to assume is given as a warning.
formats::LoadedRaster read_picture(const std::string& name, unsigned max_width, unsigned max_height,
                                   const std::string& limit, std::uint64_t max_pixels);
// A PCX picture of any depth, its notes given as warnings; from an input
// already read, or read here.
formats::LoadedRaster decode_pcx_raster(const std::string& name, const Input& in,
                                        std::uint64_t max_pixels);
formats::LoadedRaster read_pcx_raster(const std::string& name, std::uint64_t max_pixels);

// The picture in the kit's indices (formats::kit_picture). With --palette,
// its colours are found in that palette (and the pixels moved to the
// nearest colour reported). Without, `fallback` decides: null gives the
// picture its own palette (an indexed picture's, a PCX's as the library
// reads it, or one made of its colours, `limit` saying what holds at most
// 256); a palette keeps an indexed picture's indices as they are and looks
// other pictures' colours up in it.
Picture kit_picture(const formats::LoadedRaster& raster, const std::string& name,
                    const ColourChoice& choice, const Palette* fallback, const std::string& limit);

// The colours of a picture of colours as an exact 8-bit palette.
ExactColours exact_colours(const formats::Raster& raster, const std::string& name,
                           const std::string& limit);

// Writes indices with a palette of 8-bit levels (768 bytes) as PNG, GIF or
// BMP, told by the name's ending (.gif, .bmp; anything else PNG).
void write_picture(const std::string& name, unsigned width, unsigned height,
                   const std::vector<std::uint8_t>& pixels, const Palette& levels8,
                   const PictureLook& look);
// The same for a picture whose palette holds the kit's 6-bit levels.
void write_picture(const std::string& name, const Picture& picture, const PictureLook& look);
// What write_picture would write, in memory.
std::vector<std::uint8_t> encode_picture(const std::string& name, const Picture& picture,
                                         const PictureLook& look);

// An 8-bit PCX of the picture, its palette scaled to 8-bit levels so that
// the library's PCX reads back exactly these 6-bit levels.
void write_pcx(const std::string& name, const Picture& picture);

}  // namespace celconv
