// The mouse driver's state and services.
#include "pc/mouse.h"

#include <algorithm>

namespace pc {
namespace {

// Keeps the low 16 bits, so a negative count reaches the register in two's complement: -2 becomes
// FFFEh.
std::uint16_t word(int v) {
  return static_cast<std::uint16_t>(v);
}

}  // namespace

void MouseDriver::reset() {
  installed_ = false;
  device_x_ = 160;
  device_y_ = 100;
  buttons_ = 0;
  driver_reset();
}

// Leaves the device's own position and buttons alone, so later motion is still measured from where
// the device last was.
void MouseDriver::driver_reset() {
  x_ = 320;
  y_ = 100;
  min_x_ = 0;
  max_x_ = 639;
  min_y_ = 0;
  max_y_ = 199;
  hide_count_ = -1;
  mickeys_x_ = mickeys_y_ = 0;
  log_ = {};
}

void MouseDriver::clamp() {
  x_ = std::clamp(x_, min_x_, max_x_);
  y_ = std::clamp(y_, min_y_, max_y_);
}

void MouseDriver::device_moved(int x, int y) {
  // Virtual pixels: 2 across per picture pixel, 1 down; 8 mickeys per 8
  // across, 16 per 8 down.
  mickeys_x_ += 2 * (x - device_x_);
  mickeys_y_ += 2 * (y - device_y_);
  device_x_ = x;
  device_y_ = y;
  // The device reports absolute positions, so this replaces a position set with function 04h. The
  // mickeys above are counted before clamping and keep growing at the edge of the range.
  x_ = 2 * x;
  y_ = y;
  clamp();
}

void MouseDriver::device_buttons(std::uint8_t buttons) {
  for (int b = 0; b < 3; ++b) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1 << b);
    // The argument holds the state of every button, so a bit counts as a press or release only
    // when it differs from the last report.
    if ((buttons & bit) == (buttons_ & bit)) continue;
    ButtonLog& l = log_[b];
    if (buttons & bit) {
      ++l.presses;
      l.press_x = word(x_);
      l.press_y = word(y_);
    } else {
      ++l.releases;
      l.release_x = word(x_);
      l.release_y = word(y_);
    }
  }
  buttons_ = buttons & (kMouseLeft | kMouseRight | kMouseMiddle);
}

void MouseDriver::int33(Registers& regs) {
  switch (regs.ax) {
    case 0x00:
      installed_ = true;
      driver_reset();
      regs.ax = 0xFFFF;
      regs.bx = 3;
      break;
    case 0x01:
      // Hide calls nest: after two of them from 0, two show calls are needed. The count stops at
      // 0, so extra show calls are not saved up.
      if (hide_count_ < 0) ++hide_count_;
      break;
    case 0x02:
      --hide_count_;
      break;
    case 0x03:
      if (wait_) wait_->input_polled();
      regs.bx = buttons_;
      regs.cx = word(x_);
      regs.dx = word(y_);
      break;
    case 0x04:
      x_ = static_cast<std::int16_t>(regs.cx);
      y_ = static_cast<std::int16_t>(regs.dx);
      clamp();
      break;
    case 0x05:
    case 0x06: {
      if (wait_) wait_->input_polled();
      // AX and BX carry both request and answer, so they are read before being overwritten.
      const bool presses = regs.ax == 0x05;
      const unsigned b = regs.bx;
      regs.ax = buttons_;
      if (b > 2) {
        regs.bx = regs.cx = regs.dx = 0;
        break;
      }
      ButtonLog& l = log_[b];
      std::uint16_t& count = presses ? l.presses : l.releases;
      regs.bx = count;
      regs.cx = presses ? l.press_x : l.release_x;
      regs.dx = presses ? l.press_y : l.release_y;
      // Clears only the count asked for; the logged position stays for later calls.
      count = 0;
      break;
    }
    case 0x07:
    case 0x08: {
      int lo = static_cast<std::int16_t>(regs.cx), hi = static_cast<std::int16_t>(regs.dx);
      // std::clamp needs its bounds in order, so a range given backwards is swapped.
      if (lo > hi) std::swap(lo, hi);
      (regs.ax == 0x07 ? min_x_ : min_y_) = lo;
      (regs.ax == 0x07 ? max_x_ : max_y_) = hi;
      clamp();
      break;
    }
    case 0x0B:
      if (wait_) wait_->input_polled();
      regs.cx = word(mickeys_x_);
      regs.dx = word(mickeys_y_);
      mickeys_x_ = mickeys_y_ = 0;
      break;
    default:
      break;
  }
}

}  // namespace pc
