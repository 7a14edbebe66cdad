// The standard 256-colour palette that a VGA BIOS loads on a mode set, as
// 256 red, green, blue triples of 6-bit levels: what the emulated PC's DAC
// starts with and what the converter shows sprite sets in by default.
#pragma once

#include <array>
#include <cstdint>

#include "base/mode13h.h"

namespace base {

extern const std::array<std::uint8_t, kPaletteBytes> kDefaultPalette;

}  // namespace base
