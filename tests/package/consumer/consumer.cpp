// A program of a rasterlib user, built outside the tree against an installed
// kit. It draws with both modules of the library and the emulated PC, then
// writes the 64,000 screen bytes and the 768 DAC bytes to the file named by
// its first argument, for the test to compare with what it should have drawn.
// A second argument names a PNG screenshot of the drawing to take, which only
// a program linked with the display side can.
#include <cstdint>
#include <cstdio>

#include "pc/devices.h"
#include "pc/machine.h"
#include "pc/run_ended.h"
#include "rasterlib/rasterlib.h"

namespace {

int draw_and_write(int argc, char** argv) {
  if (argc < 2) return 2;
  using namespace rasterlib;

  on();
  std::uint8_t* screen = pc::machine().screen();
  fbox(2, 1, 4, 2, 9, screen);
  hline(-5, 1, 3, 4, screen);  // clipped to columns 0 and 1
  dot(319, 199, 200, screen);

  SPRITE sprite;
  if (sprite.allocate(2, 1) != 1) return 3;
  sprite.spr[0] = 7;
  sprite.spr[1] = 0;  // transparent: pixel (319, 199) keeps its 200
  sprite.cel_put_sprite(318, 199, screen);

  std::uint8_t palette[768] = {};
  pal_set(palette);
  rgb(1, 63, 32, 5);
  pal_get(palette);

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 4;
  bool written = std::fwrite(screen, 1, kFrameBytes, out) == kFrameBytes &&
                 std::fwrite(palette, 1, sizeof palette, out) == sizeof palette;
  if (std::fclose(out) != 0 || !written) return 4;
  if (argc > 2 && !pc::save_screenshot(argv[2])) return 5;
  off();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return pc::run_program([&] { return draw_and_write(argc, argv); });
}
