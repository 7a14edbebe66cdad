// The mouse: the pointing device as the machine receives it, and the mouse
// driver's interrupt 33h services over it.
//
// The device reports where the pointer is on the 320 x 200 picture and which
// buttons are down (the window maps its pointer back through the scaled
// picture; an input script names pixels). The driver keeps its own position
// in virtual-screen coordinates, 640 x 200 in mode 13h as real drivers have
// it, so a pixel's x is doubled; each report moves the driver's position to
// the reported place, within the ranges, and adds the movement to the motion
// counters at the default 8 mickeys per 8 virtual pixels across and 16 per 8
// down.
//
//   AX=00h  reset: AX FFFFh (installed), BX 3 buttons; cursor hidden,
//           at the centre, full-screen ranges, counters cleared
//   AX=01h  show the cursor (undoes one hide)       AX=02h  hide it
//   AX=03h  BX buttons (bit 0 left, 1 right, 2 middle), CX x, DX y
//   AX=04h  move to CX, DX (kept within the ranges)
//   AX=05h  BX button: AX buttons now, BX presses since last asked, CX, DX
//           where the last one was; AX=06h the same for releases
//   AX=07h  x range CX to DX          AX=08h  y range CX to DX
//   AX=0Bh  CX, DX motion in mickeys since last asked, signed; cleared
//
// The cursor shows while the hide count is 0. It is drawn only by what shows
// the picture to a person (the window), over its own copy of the picture:
// display memory and screenshots never hold it.
#pragma once

#include <array>
#include <cstdint>

#include "pc/input_wait.h"
#include "pc/registers.h"

namespace pc {

inline constexpr std::uint8_t kMouseLeft = 0x01;
inline constexpr std::uint8_t kMouseRight = 0x02;
inline constexpr std::uint8_t kMouseMiddle = 0x04;

class MouseDriver {
 public:
  void set_input_wait(InputWait* wait) { wait_ = wait; }

  // The device's reports: pointer at pixel (x, y) of the picture; buttons down.
  void device_moved(int x, int y);
  void device_buttons(std::uint8_t buttons);

  void int33(Registers& regs);

  // What a display needs to draw the cursor: shown, and at which pixel.
  bool cursor_shown() const { return installed_ && hide_count_ == 0; }
  int cursor_pixel_x() const { return x_ / 2; }
  int cursor_pixel_y() const { return y_; }
  bool installed() const { return installed_; }

  void reset();  // power-on: no driver call made yet

 private:
  struct ButtonLog {
    std::uint16_t presses = 0, releases = 0;
    std::uint16_t press_x = 0, press_y = 0, release_x = 0, release_y = 0;
  };
  void driver_reset();
  void clamp();

  InputWait* wait_ = nullptr;
  bool installed_ = false;  // a program has reset the driver
  int device_x_ = 160, device_y_ = 100;
  int x_ = 320, y_ = 100;
  int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  int hide_count_ = -1;
  int mickeys_x_ = 0, mickeys_y_ = 0;
  std::uint8_t buttons_ = 0;
  std::array<ButtonLog, 3> log_{};
};

}  // namespace pc
