// A tiny program for the screenshot test: it never mentions screenshots, so
// that what it leaves comes from PCEMU_SCREENSHOTS alone. It sets mode 13h,
// draws scene A, changes one register, sets mode 13h again (a mode set that
// clears the screen), draws scene B and ends without going back to text.
#include "pc/machine.h"
#include "pc/run_ended.h"
#include "rasterlib/rasterlib.h"
#include "support/screenshot_scene.h"

namespace {

void draw(std::uint8_t (*scene)(int, int)) {
  std::uint8_t* screen = pc::machine().screen();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen[y * 320 + x] = scene(x, y);
}

int run_child() {
  rasterlib::on();
  draw(testsupport::scene_a);
  const std::uint8_t* l = testsupport::kChangedLevels;
  rasterlib::rgb(testsupport::kChangedRegister, l[0], l[1], l[2]);
  rasterlib::on();
  draw(testsupport::scene_b);
  return 0;
}

}  // namespace

int main() {
  return pc::run_program(run_child);
}
