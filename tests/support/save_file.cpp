// The library's writers as a program of their own, so that a test can run
// one under a preloaded fault: `save_file cel|rsd|pal NAME` saves a small
// sprite (or a palette) to NAME; status 0 when the writer returned 1.
#include <cstring>

#include "rasterlib/rasterlib.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  rasterlib::SPRITE sprite;
  if (!sprite.allocate(8, 8)) return 2;
  for (int i = 0; i < 64; ++i) sprite.spr[i] = static_cast<std::uint8_t>(i * 3);
  const std::uint8_t palette[768] = {1, 2, 3, 4, 5, 6};
  std::int16_t done = 0;
  if (std::strcmp(argv[1], "cel") == 0) done = rasterlib::save_CEL(&sprite, argv[2]);
  if (std::strcmp(argv[1], "rsd") == 0) done = rasterlib::save_RSD(&sprite, 1, argv[2]);
  if (std::strcmp(argv[1], "pal") == 0) done = rasterlib::save_PAL(palette, argv[2]);
  return done == 1 ? 0 : 1;
}
