// The game port's one-shots and buttons, and the BIOS's joystick service.
#include "pc/game_port.h"

namespace pc {

void GamePort::reset() {
  for (std::uint8_t& a : axes_) a = kAxisCentre;
  held_ = 0;
  for (std::uint32_t& r : reads_left_) r = 0;
}

std::uint8_t GamePort::in() {
  std::uint8_t value = static_cast<std::uint8_t>((~held_ & 0x0f) << 4);
  for (int i = 0; i < 4; ++i) {
    if (reads_left_[i] == 0) continue;
    value |= static_cast<std::uint8_t>(1u << i);
    --reads_left_[i];
  }
  return value;
}

void GamePort::out() {
  // The read that follows the write is the first to count: a position of 0
  // has already timed out by then, 255 reads 1 that many times.
  for (int i = 0; i < 4; ++i) reads_left_[i] = axes_[i];
}

void GamePort::stick_moved(int x, int y) {
  axes_[0] = axis_position(x);
  axes_[1] = axis_position(y);
}

void GamePort::button(int number, bool down) {
  if (number < 1 || number > kJoystickButtons) return;
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << (number - 1));
  held_ = static_cast<std::uint8_t>(down ? held_ | bit : held_ & ~bit);
}

void GamePort::int15(Registers& regs) {
  if (regs.ah() != 0x84 || regs.dx > 1) {
    regs.ax = word_of(0x86, regs.al());
    regs.cf = true;
    return;
  }
  regs.cf = false;
  if (regs.dx == 0) {
    regs.ax = static_cast<std::uint16_t>((~held_ & 0x0f) << 4);
    return;
  }
  regs.ax = axes_[0];
  regs.bx = axes_[1];
  regs.cx = axes_[2];
  regs.dx = axes_[3];
}

}  // namespace pc
