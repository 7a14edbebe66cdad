// arrows: a sprite moved with the arrow keys, a score in the BIOS font, 70
// frames a second, a blip on the PC speaker for each move; Escape ends, with
// a tune.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/run_ended.h"
#include "rasterlib/rasterlib.h"

using namespace rasterlib;

// The next key from the BIOS, 0 when none is waiting: AH its scan code, AL
// its ASCII code.
std::uint16_t next_key() {
  pc::Registers r;
  r.ax = 0x1100;  // is there a key? (zf set when not)
  pc::machine().int16(r);
  if (r.zf) return 0;
  r.ax = 0x1000;  // take it
  pc::machine().int16(r);
  return r.ax;
}

int play() {
  SPRITE ship;  // 16 x 16, a diamond in colour 40, colour 0 around it
  ship.allocate(16, 16);
  for (int i = 0; i < 256; ++i) {
    ship.spr[i] = std::abs(i % 16 - 8) + std::abs(i / 16 - 8) < 8 ? 40 : 0;
  }
  std::vector<std::uint8_t> frame(64000);
  int x = 152, y = 92, moves = 0;

  on();
  for (;;) {
    const int scan = next_key() >> 8, was = moves;
    if (scan == 0x01) break;            // Escape
    if (scan == 0x4B) x -= 4, ++moves;  // Left
    if (scan == 0x4D) x += 4, ++moves;  // Right
    if (scan == 0x48) y -= 4, ++moves;  // Up
    if (scan == 0x50) y += 4, ++moves;  // Down
    // A blip a frame long for each move, higher as the score goes up.
    if (moves != was) sound(440 + 40 * (moves % 8));
    if (moves == was) nosound();

    clear(frame.data());
    ship.cel_put_sprite(x, y, frame.data());
    text(4, 4, 15, ("MOVES " + std::to_string(moves)).c_str(), frame.data());
    wait_retrace();  // once a frame: 70 frames a second
    blit_from(frame.data());
  }
  const Note bye[] = {{523, 120}, {659, 120}, {784, 240}};
  tune(bye);
  off();
  return 0;
}

// When no key can come any more, the machine ends the run: run_program then
// returns its status, and main ends the program with it.
int main() {
  return pc::run_program(play);
}
