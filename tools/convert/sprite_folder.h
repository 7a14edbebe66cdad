// An RSD sprite set as a folder of numbered pictures, one a sprite: 000.cel,
// 001.cel, ... or 000.png, 001.png, ... (zero-padded to three digits, more
// when the set needs them), and such a folder back into a set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/convert/kit_files.h"
#include "tools/convert/picture.h"
#include "tools/convert/pictures.h"

namespace celconv {

enum class SpriteFiles { kCel, kPng };

// Writes each sprite of the RSD file as a picture with `palette`, creating the
// folder when it does not exist. A folder that already holds numbered
// pictures other than those the set gives is refused, so that no stale
// sprite is taken into the set when the folder is read back.
// The folder's numbered files appear all together or not at all.
void rsd_to_folder(const std::string& rsd, const std::string& folder, SpriteFiles kind,
                   const Palette& palette, const PictureLook& look, std::uint64_t max_pixels);

// Reads the folder's numbered pictures, which must run from 0 without gaps
// (one file a number, .cel, .png, .gif or .bmp in any case), into an RSD
// file. With --palette every picture's colours are found in it; without, an
// indexed picture or a CEL gives its indices and any other has each colour
// looked up in `palette`. Transparent pixels become index 0. Other files in
// the folder are left out.
// With `originals` (--original, an RSD set), picture k is matched against
// sprite k, shown in `original_levels`: its unedited pixels keep the
// sprite's indices, and its edited ones are found by colour.
void folder_to_rsd(const std::string& folder, const std::string& rsd, const ColourChoice& choice,
                   const Palette& palette, std::uint64_t max_pixels,
                   const std::vector<Sprite>* originals = nullptr,
                   const Palette* original_levels = nullptr);

}  // namespace celconv
