// Built with conversion warnings as errors: a game's own code, compiled that
// strictly, includes the game layer's header and calls it with plain ints.
#include "rasterlib/game.h"

namespace {

[[maybe_unused]] void draws_with_plain_ints(std::uint8_t* fb, const std::uint8_t* block, int x,
                                            int y) {
  namespace game = rasterlib::game;
  game::put(x, y, 8, 8, block, fb);
  game::put_scaled(x, y, 8, 8, block, 2, game::Colour0::transparent, fb);
  game::fill_box(x, y, x + 10, y + 10, 3, fb);
  game::write_text(x, y, 15, 1, "x", fb);
  game::copy_rect(fb, 0, 0, 10, 10, fb, x, y);
}

}  // namespace
