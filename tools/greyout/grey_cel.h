// greyout's run as a function, so that the tool's main and the tests share it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "rasterlib/rasterlib.h"

namespace greyout {

// Whether a width x height picture goes through the screen (it is shown and
// grabbed at the top-left corner, and a sprite is at most 255 pixels wide).
// A larger one has only its palette greyed on the DAC, by grey_on_dac.
bool fits_screen(unsigned width, unsigned height);

// The part of the run that goes through the display, for a picture already
// in `x`, with the display in mode 13h: x is shown at the screen's top-left
// corner in the colours of `palette`, the video BIOS turns DAC registers
// 0-254 grey, the DAC is read into `grey` (a palette's bytes) and the picture is
// grabbed back into x. Front ends with the picture in memory call this
// between rasterlib::on and rasterlib::off, as grey_cel does.
void grey_on_screen(rasterlib::SPRITE& x, const std::uint8_t* palette, std::uint8_t* grey);

// The same road for the palette alone, with the display in mode 13h: the DAC
// is loaded with `palette`, the video BIOS turns registers 0-254 grey and the
// DAC is read into `grey`. The screen is not touched.
void grey_on_dac(const std::uint8_t* palette, std::uint8_t* grey);

// Turns palette entries 0-254 of the CEL file `name` into grey shades through
// the screen and the video BIOS, and replaces the file with the result. A
// picture that does not fit the screen keeps its pixels byte for byte.
// Returns nullptr on success, otherwise the one line to report; the file is
// then as it was. Either way the display is left in text mode 3.
const char* grey_cel(const char* name);
// The same, with `reason` saying why a failure happened: the system's error,
// or what in the file was wrong.
const char* grey_cel(const char* name, std::string& reason);

// The whole program on the command line `args`, the program's name left out:
// each file named is converted in turn, as if it were the only one. For each
// failure the line goes to `out` and the file's name and the reason to `err`;
// --help and --version print on `out`. Returns the exit status: 0 when every
// file succeeded, 1 when any failed or none was named, 2 for an unknown option.
int run_greyout(std::span<const char* const> args, std::FILE* out, std::FILE* err);

}  // namespace greyout
