// An RSD sprite set as a folder of numbered pictures, one a sprite: 000.cel,
// 001.cel, ... or 000.png, 001.png, ... (zero-padded to three digits, more
// when the set needs them), and such a folder back into a set.
#pragma once

#include <cstdint>
#include <string>

#include "tools/convert/picture.h"

namespace celconv {

enum class SpriteFiles { kCel, kPng };

// Writes each sprite of the RSD file as a picture with `palette`, creating the
// folder when it does not exist. A folder that already holds numbered
// pictures other than those the set gives is refused, so that no stale
// sprite is taken into the set when the folder is read back.
// The folder's numbered files appear all together or not at all.
void rsd_to_folder(const std::string& rsd, const std::string& folder, SpriteFiles kind,
                   const Palette& palette, std::uint64_t max_pixels);

// Reads the folder's numbered pictures, which must run from 0 without gaps
// (one file a number, .cel or .png in any case), into an RSD file. An indexed
// PNG or a CEL gives its indices; any other PNG has each colour looked up in
// `palette`. Other files in the folder are left out.
void folder_to_rsd(const std::string& folder, const std::string& rsd, const Palette& palette);

}  // namespace celconv
