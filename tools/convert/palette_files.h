// Palette files in every form an artist's tools keep them: the kit's PAL
// (768 bytes of 6-bit levels), 768 bytes of 8-bit levels, GIMP's .gpl,
// JASC-PAL, a swatch picture, and the palette of a CEL, PCX, PNG, GIF or BMP
// picture; and writing them in the first five forms. The reading and the
// encoding are formats/load.h's and formats/encode.h's.
#pragma once

#include <optional>
#include <string>

#include "formats/encode.h"
#include "formats/load.h"
#include "formats/palette_text.h"
#include "tools/convert/input_file.h"
#include "tools/convert/picture.h"

namespace celconv {

// colours: 8-bit triples as the file gives them, at most 256; levels: as
// the kit's 6-bit levels, entries past the file's black; form: what the file
// was read as, for messages.
using PaletteFile = formats::LoadedPalette;
using formats::palette_form;
using formats::PaletteForm;

// The form is told by the content. A bare 768-byte file is read with
// `levels`; when it guesses 6-bit levels for a file whose bytes are all
// 0-63 (which an 8-bit palette could also be), a warning says so.
PaletteFile read_palette_file(const std::string& name, formats::RawLevels levels,
                              std::uint64_t max_pixels = kDefaultMaxPixels);

// The form an output's name suggests: .gpl GIMP, .png swatch, anything else
// the kit's own PAL (JASC-PAL files share the .pal ending: ask with --form).
PaletteForm form_for(const std::string& name);

void write_palette_file(const std::string& name, const PaletteFile& palette, PaletteForm form);

// A kit palette (6-bit levels) as a palette file of 256 entries.
PaletteFile palette_of_levels(const Palette& levels, const std::string& form);

}  // namespace celconv
