// The converter's names for the kit's one conversion between 6-bit palette
// levels and 8-bit PNG colour channels, defined in base/colour.h with the
// screenshots and the window: channel = (level << 2) | (level >> 4), and back
// to the nearest level, (63 * channel + 127) / 255, which gives every channel
// made from a level that level again, so a palette that came from the kit
// survives a round trip through PNG.
#pragma once

#include "base/colour.h"

namespace celconv {

using base::channel_from_level;
using base::level_from_channel;

}  // namespace celconv
