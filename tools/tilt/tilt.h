// The shear tools' run as a function, so that the programs, the tests, the
// fuzz checks and other front ends (a browser module, bindings) share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace tilt {

// The tile sizes the kit builds a program for: tiltbig and tiltsmall.
inline constexpr std::size_t kBigTile = 128;
inline constexpr std::size_t kSmallTile = 32;

// The row-wrap shear in memory: row i of the n x n tile (rows of n bytes,
// top row first) is rotated right by i pixels. Any n of 1 and more.
void shear(std::uint8_t* tile, std::size_t n);

// One run of the tool for tiles of tile_size x tile_size pixels (1-255) on
// the command line `args`, the program's name left out (argv + 1 up to
// argv + argc): each file named is replaced by its sheared tile, in turn.
// For each file that fails, the one line the tool prints goes to `out`, as
// the programs print it on standard output, and a line naming the file and
// the reason to `err`. --help and --version print on `out`. Returns the exit
// status: 0 when every file succeeded, 1 when any failed (each failed file
// left as it was) or none was named, 2 for an unknown option.
int run_tilt(std::size_t tile_size, std::span<const char* const> args, std::FILE* out,
             std::FILE* err);

}  // namespace tilt
