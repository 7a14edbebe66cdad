// catch: a basket moved with the held arrow keys catches gems falling from
// above the top edge. The score sits in a bar of paper colour, the mouse
// pointer's position beside it. A caught gem chimes on the PC speaker, and
// a short tune ends the game. Escape, or a request to quit (closing the
// window), ends the game; it writes no file.
//
//   catch [SPRITES.rsd]
//
// The sprites are an RSD set that the build cuts from sprites.png with
// celconv sheet-to-rsd: sprite 0 the basket, sprite 1 the gem, both 16 x 16
// with colour 0 around them.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/run_ended.h"
#include "rasterlib/game.h"
#include "rasterlib/rasterlib.h"

#ifndef CATCH_SPRITES
#define CATCH_SPRITES "sprites.rsd"
#endif

namespace {

namespace game = rasterlib::game;

constexpr int kSize = 16;           // both sprites are 16 x 16
constexpr int kBasketY = 200 - 24;  // the basket's row, above the floor
constexpr int kBasketSpeed = 120;   // pixels a second
constexpr int kGemSpeed = 60;       // pixels a second
constexpr int kGems = 4;            // falling at once
constexpr int kBarColour = 1;       // the score bar's paper
constexpr int kFloorColour = 2;
constexpr unsigned kChimeHz = 1760;  // a caught gem's tone
constexpr unsigned kChimeMs = 60;
// The end: G, E, C, an octave's fall.
constexpr rasterlib::Note kEndTune[] = {{784, 150}, {659, 150}, {523, 150}, {262, 400}};

struct Gem {
  int x = 0;
  int y = 0;  // top row; negative while it is still sliding in
};

// The same gems every run, so that a script plays the same game.
int next_column(std::uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return static_cast<int>((seed >> 16) % (320 - kSize));
}

void drop(Gem& gem, std::uint32_t& seed, int above) {
  gem.x = next_column(seed);
  gem.y = -kSize - above;
}

struct Pointer {
  int x = 0;
  int y = 0;
};

Pointer mouse_position() {
  pc::Registers r;
  r.ax = 0x0003;
  pc::machine().int33(r);
  return {r.cx / 2, r.dx};  // the driver counts x in half pixels
}

// Movement reads the keys held; Escape is taken from the BIOS buffer, so a
// press and release quicker than a frame still ends the game. The other keys
// typed are dropped there, so that the buffer never fills.
bool escape_pressed() {
  constexpr auto kEscape = static_cast<std::uint8_t>(pc::KeyCode::Esc);
  bool escape = false;
  while (pc::key_pressed()) escape = pc::read_key().scan == kEscape || escape;
  return escape;
}

int play(const char* sprite_file) {
  rasterlib::SPRITE sprites[2];
  if (rasterlib::load_RSD(sprites, sprite_file) != 2) {
    std::fprintf(stderr, "catch: %s: %s\n", sprite_file,
                 rasterlib::last_file_error().message.c_str());
    return 1;
  }
  pc::Registers reset;
  reset.ax = 0x0000;
  pc::machine().int33(reset);

  std::vector<std::uint8_t> frame(64000);
  std::uint32_t seed = 7;
  Gem gems[kGems];
  for (int i = 0; i < kGems; ++i) drop(gems[i], seed, i * 50);
  int basket_x = 160 - kSize / 2, score = 0;
  std::uint64_t chime_until = 0;  // the catch's tone stops then
  // Moves are whole pixels from the time passed, the remainder carried.
  std::uint64_t last = pc::milliseconds();
  std::uint64_t basket_ms = 0, gem_ms = 0;

  rasterlib::on();
  while (!pc::quit_requested() && !escape_pressed()) {
    const std::uint64_t now = pc::milliseconds();
    if (chime_until != 0 && now >= chime_until) {
      rasterlib::nosound();
      chime_until = 0;
    }
    basket_ms += now - last;
    gem_ms += now - last;
    last = now;
    const int basket_step = static_cast<int>(basket_ms * kBasketSpeed / 1000);
    basket_ms -= static_cast<std::uint64_t>(basket_step) * 1000 / kBasketSpeed;
    const int gem_step = static_cast<int>(gem_ms * kGemSpeed / 1000);
    gem_ms -= static_cast<std::uint64_t>(gem_step) * 1000 / kGemSpeed;

    if (pc::key_held(pc::KeyCode::Left)) basket_x -= basket_step;
    if (pc::key_held(pc::KeyCode::Right)) basket_x += basket_step;
    basket_x = basket_x < 0 ? 0 : basket_x > 320 - kSize ? 320 - kSize : basket_x;

    for (Gem& gem : gems) {
      gem.y += gem_step;
      const bool level = gem.y + kSize >= kBasketY + 8 && gem.y < kBasketY + 8;
      const bool over = gem.x + kSize > basket_x + 2 && gem.x < basket_x + kSize - 2;
      if (level && over) {
        ++score;
        rasterlib::sound(kChimeHz);
        chime_until = now + kChimeMs;
        drop(gem, seed, 0);
      } else if (gem.y >= 200 - 8) {
        drop(gem, seed, 0);  // lost in the grass
      }
    }

    const Pointer pointer = mouse_position();
    rasterlib::clear(frame.data());
    game::fill_box(0, 200 - 8, 319, 199, kFloorColour, frame.data());
    for (const Gem& gem : gems) game::put_transparent(gem.x, gem.y, sprites[1], frame.data());
    game::put_transparent(basket_x, kBasketY, sprites[0], frame.data());
    const std::string bar = "SCORE " + std::to_string(score) + "   MOUSE " +
                            std::to_string(pointer.x) + "," + std::to_string(pointer.y);
    game::write_text(0, 0, 15, kBarColour, bar.c_str(), frame.data());
    game::plot(pointer.x, pointer.y, 15, frame.data());
    rasterlib::wait_retrace();
    rasterlib::blit_from(frame.data());
  }
  rasterlib::nosound();
  rasterlib::tune(kEndTune);
  rasterlib::off();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* sprite_file = argc > 1 ? argv[1] : CATCH_SPRITES;
  return pc::run_program([sprite_file] { return play(sprite_file); });
}
