// box: the library drawing into the screen, kept as box.png.
#include <cstdint>

#include "pc/devices.h"
#include "pc/machine.h"
#include "rasterlib/rasterlib.h"

using namespace rasterlib;

int main() {
  on();  // mode 13h, screen cleared
  std::uint8_t* screen = pc::machine().screen();
  fbox(10, 10, 100, 50, 4, screen);  // a filled box in colour 4, red
  circle(160, 100, 40, 15, screen);  // a white circle's outline
  line(0, 199, 319, 120, 2, screen);
  text(120, 180, 14, "RASTERKIT", screen);
  const bool saved = pc::save_screenshot("box.png");
  off();  // back to text mode 3
  return saved ? 0 : 1;
}
