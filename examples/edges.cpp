// edges: the game layer's sprites across the screen's edges, flipped and
// scaled, with text on a paper colour, kept as edges.png.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pc/devices.h"
#include "pc/machine.h"
#include "rasterlib/game.h"
#include "rasterlib/rasterlib.h"

namespace game = rasterlib::game;

int main() {
  std::vector<std::uint8_t> wedge(16 * 16, 0);  // colour 0 around a yellow wedge
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (x >= std::abs(y - 8) * 2) wedge[static_cast<std::size_t>(y * 16 + x)] = 14;
    }
  }
  rasterlib::on();
  std::uint8_t* screen = pc::machine().screen();
  game::fill_box(0, 0, 319, 199, 1, screen);                     // a blue field
  game::put_transparent(40, -6, 16, 16, wedge.data(), screen);   // its lower rows only
  game::put_transparent(312, 90, 16, 16, wedge.data(), screen);  // its left half only
  game::put_flipped(100, 90, 16, 16, wedge.data(), game::Flip::horizontal,
                    game::Colour0::transparent, screen);
  game::put_scaled(150, 70, 16, 16, wedge.data(), 3, game::Colour0::transparent, screen);
  game::write_text(8, 188, 15, 4, "SCORE 120", screen);  // white on red
  const bool saved = pc::save_screenshot("edges.png");
  rasterlib::off();
  return saved ? 0 : 1;
}
