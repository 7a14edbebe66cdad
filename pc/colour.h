// The emulated PC's names for the one conversion between 6-bit DAC levels
// and 8-bit colour channels, which lives in base/colour.h so that the file
// formats and the converter share it without the PC.
#pragma once

#include "base/colour.h"

namespace pc {

using base::channel_from_level;
using base::level_from_channel;

}  // namespace pc
