// The emulated PC as the kit's programs see it: one VGA card, its video BIOS
// and the processor state the library can observe.
//
// The machine is global, as a real PC's is: machine() is the default
// instance that the library's routines use. Tests call machine().reset() to
// start from power-on, or make a Machine of their own to drive directly.
// Everything a display shows (display memory, DAC, mode) lives here, so a
// window or a screenshot reads it without involving the library.
#pragma once

#include <cstdint>

#include "pc/cpu.h"
#include "pc/retrace_clock.h"
#include "pc/vga_hardware.h"
#include "pc/video_bios.h"

namespace pc {

class Machine {
 public:
  Machine() : bios_(vga_) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  VgaHardware& vga() { return vga_; }
  Cpu& cpu() { return cpu_; }
  VideoBios& bios() { return bios_; }

  // The mode-13h screen: display memory at segment A000h, offset 0.
  std::uint8_t* screen() { return vga_.display_memory(); }

  void int10(Registers& regs) { bios_.int10(regs); }

  // Power-on state: text mode, memory and DAC zero, interrupts enabled,
  // an 80386, the virtual beam at the start of a frame.
  void reset() {
    vga_.reset();
    cpu_.reset();
  }

 private:
  VgaHardware vga_;
  Cpu cpu_;
  VideoBios bios_;
};

// The default machine.
Machine& machine();

}  // namespace pc
