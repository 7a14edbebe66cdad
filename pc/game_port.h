// The game port at 201h and the BIOS's joystick service (interrupt 15h,
// AH = 84h), as a PC with one analogue joystick plugged in has them.
//
// The port. Reading gives the four buttons in bits 4-7 (bit 4 is stick A's
// first button, 5 its second, 6 and 7 stick B's), 0 while a button is held,
// and the four axis one-shots in bits 0-3 (A's X, A's Y, B's X, B's Y).
// Writing any value fires the one-shots: each bit then reads 1 and drops to
// 0 after as many further reads of the port as its axis position, 0 to 255,
// so a program counting the reads until the bit falls gets the position, as
// one counting loop turns did on the real card. Time on this card is
// counted in port reads, not in wall-clock time, so that a headless run
// reads the same values every time however fast the host is; each read also
// lets the emulated clock move, as any polling of input does (machine.h).
// Before the first write the one-shots read 0.
//
// The sticks. Stick A follows the input (joystick events); stick B is never
// moved and rests centred. A centred axis is at kAxisCentre, the extremes
// at 0 (left, up) and 255 (right, down).
//
// The BIOS service, with AH = 84h: DX = 0 answers the button bits as the
// port gives them (bits 4-7 of AL, active low, bits 0-3 clear); DX = 1 the
// four positions, in AX (A's X), BX (A's Y), CX (B's X) and DX (B's Y).
// Both clear the carry flag. Any other DX, or any other function of
// interrupt 15h, sets it with AH = 86h, "not supported".
#pragma once

#include <cstdint>

#include "pc/registers.h"

namespace pc {

inline constexpr std::uint16_t kPortGame = 0x201;
inline constexpr std::uint8_t kAxisCentre = 127;
inline constexpr int kJoystickButtons = 4;

// A stick's position as the input gives it, -100 to 100 on each axis (0 is
// centred), as a one-shot count of 0 to 255.
constexpr std::uint8_t axis_position(int stick) {
  const int v = stick < -100 ? -100 : stick > 100 ? 100 : stick;
  return static_cast<std::uint8_t>((v + 100) * 255 / 200);
}

class GamePort {
 public:
  GamePort() { reset(); }

  std::uint8_t in();
  void out();
  // The BIOS's interrupt 15h.
  void int15(Registers& regs);

  // From the device: stick A at (x, y), each -100..100; button 1..4 down or up.
  void stick_moved(int x, int y);
  void button(int number, bool down);

  std::uint8_t axis(int i) const { return axes_[i]; }
  // Power-on: sticks centred, no button held, one-shots not fired.
  void reset();

 private:
  std::uint8_t axes_[4] = {};
  std::uint8_t held_ = 0;             // bit n: button n + 1 held
  std::uint32_t reads_left_[4] = {};  // reads each one-shot still reads 1
};

}  // namespace pc
