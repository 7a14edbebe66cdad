// Pictures and palettes encoded into bytes, for every front end: the
// counterpart of load.h. Nothing here writes a file; the converter writes
// what these give through a temporary, the page hands it to the browser.
//
//   formats::Result<std::vector<std::uint8_t>> png =
//       formats::encode_picture(picture, formats::PictureFormat::kPng, {});
//   formats::encode_picture(picture, formats::picture_format_for("out.gif"), look);
//   formats::encode_pcx(picture);     formats::encode_cel(picture);
//   formats::encode_pal(levels);      formats::encode_palette(palette, PaletteForm::kGimp, "name");
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/load.h"
#include "formats/picture.h"
#include "formats/result.h"

namespace formats {

using EncodedBytes = std::vector<std::uint8_t>;

enum class PictureFormat { kPng, kGif, kBmp };
// By a name's ending: .gif GIF, .bmp BMP (in any case), anything else PNG.
PictureFormat picture_format_for(std::string_view name);
// "png", "gif", "bmp"; nothing for another word.
std::optional<PictureFormat> picture_format_named(std::string_view word);

struct Look {
  bool transparent = false;  // index 0 shows nothing (PNG and GIF)
  unsigned scale = 1;        // each pixel scale x scale
  bool aspect = false;       // rows 6/5 as tall, as a 4:3 monitor shows mode 13h
};

// Indices with a palette of 8-bit levels (768 bytes). Fails for a side of
// 0 and for transparency asked of a BMP.
Result<EncodedBytes> encode_picture(unsigned width, unsigned height,
                                    const std::vector<std::uint8_t>& pixels, const Palette& levels8,
                                    PictureFormat format, const Look& look);
// The same for a picture whose palette holds the kit's 6-bit levels.
Result<EncodedBytes> encode_picture(const Picture& picture, PictureFormat format, const Look& look);

// An 8-bit PCX, its palette scaled to 8-bit levels so that the library's
// PCX reads back exactly these 6-bit levels. 1 to 65535 pixels a side.
Result<EncodedBytes> encode_pcx(const Picture& picture);
// A CEL file (cel.h); a PAL file (palette.h).
Result<EncodedBytes> encode_cel(const Picture& picture);
EncodedBytes encode_pal(const Palette& levels);

enum class PaletteForm { kKit, kEightBit, kGimp, kJasc, kSwatch };
// "kit", "8bit", "gpl", "jasc", "swatch"; nothing for another word.
std::optional<PaletteForm> palette_form(std::string_view word);
// The form a name's ending suggests: .gpl GIMP, .png swatch, anything else
// the kit's own PAL (JASC-PAL files share the .pal ending: ask for it).
PaletteForm palette_form_for(std::string_view name);
// `name` is the GIMP palette's Name: line.
Result<EncodedBytes> encode_palette(const LoadedPalette& palette, PaletteForm form,
                                    std::string_view name);

// `picture` enlarged `scale` times by repeating pixels; with `aspect`, rows
// repeated 6/5 times more, as the 4:3 monitor stretches the 320 x 200 mode.
Picture enlarged(const Picture& picture, unsigned scale, bool aspect);

}  // namespace formats
