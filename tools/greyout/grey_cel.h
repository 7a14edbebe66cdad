// greyout's run as a function, so that the tool's main and the tests share it.
#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace greyout {

// Turns palette entries 0-254 of the CEL file `name` into grey shades through
// the screen and the video BIOS, and replaces the file with the result.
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
