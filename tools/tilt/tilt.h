// The shear tools' run as a function, so that the programs, the tests, the
// fuzz checks and other front ends (a browser module, bindings) share it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>

namespace tilt {

// The tile sizes the kit builds a program for: tiltbig and tiltsmall.
inline constexpr std::size_t kBigTile = 128;
inline constexpr std::size_t kSmallTile = 32;

// One run of the tool for tiles of tile_size x tile_size pixels (1-255) on
// the command line `args`, the program's name left out (argv + 1 up to
// argv + argc): the file named by args[0] is replaced by the sheared tile.
// The one line a refusal or failure prints goes to `out`, as the programs
// print it on standard output. Returns the exit status: 0 on success, 1 on
// any failure, the file then left as it was.
int run_tilt(std::size_t tile_size, std::span<const char* const> args, std::FILE* out);

}  // namespace tilt
