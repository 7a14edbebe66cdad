// tiltbig FILE..., tiltsmall FILE...: shears a square CEL tile in place. The tile
// size is fixed when the program is built (TILE_SIZE).
#include <cstdio>

#include "base/standard_output.h"
#include "base/temp_cleanup.h"
#include "tools/tilt/tilt.h"

#ifndef TILE_SIZE
#error "TILE_SIZE must be defined to the tile's width and height"
#endif

int main(int argc, char** argv) {
  base::check_standard_output_at_exit(argc > 0 ? argv[0] : "tilt");
  // From the start, so that a write at the file size limit fails as any
  // other would, and a signal removes whatever temporary the run made.
  base::catch_ending_signals();
  const char* const* args = argv;
  return tilt::run_tilt(TILE_SIZE, {args + (argc > 0 ? 1 : 0), args + argc}, stdout, stderr);
}
