// What the converter holds in memory between reading one file and writing
// another: a picture of colour indices with its palette of 6-bit levels.
// Its failures and warnings are failure.h's, included with it.
#pragma once

#include "base/mode13h.h"
#include "formats/picture.h"
#include "tools/convert/failure.h"

namespace celconv {

using base::kHighestLevel;
using base::kPaletteBytes;
using base::kPaletteEntries;
using formats::Palette;
using formats::Picture;

}  // namespace celconv
