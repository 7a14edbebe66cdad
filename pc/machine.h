// The emulated PC as the kit's programs see it: one VGA card, its video BIOS,
// the processor state the library can observe, and the displays that show
// the card's picture.
//
// The machine is global, as a real PC's is: machine() is the default
// instance that the library's routines use. It is made on first use and then
// takes its display settings from the environment (devices.h). Tests call
// machine().reset() to start from power-on, or make a Machine of their own to
// drive directly. Everything a display shows (display memory, DAC, mode)
// lives here, so a window or a screenshot reads it without involving the
// library.
#pragma once

#include <cstdint>
#include <memory>

#include "pc/cpu.h"
#include "pc/display.h"
#include "pc/retrace_clock.h"
#include "pc/vga_hardware.h"
#include "pc/video_bios.h"

namespace pc {

class Machine {
 public:
  Machine() : bios_(vga_) { vga_.set_display(&displays_); }
  // The end of the run for every display still attached.
  ~Machine() { displays_.run_ending(vga_); }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  VgaHardware& vga() { return vga_; }
  const VgaHardware& vga() const { return vga_; }
  Cpu& cpu() { return cpu_; }
  VideoBios& bios() { return bios_; }

  // The mode-13h screen: display memory at segment A000h, offset 0.
  std::uint8_t* screen() { return vga_.display_memory(); }

  void int10(Registers& regs) { bios_.int10(regs); }

  // Displays attached to the card, owned by the machine. They stay attached
  // across reset, as monitors stay plugged in.
  Display& attach_display(std::unique_ptr<Display> display) {
    return displays_.attach(std::move(display));
  }
  void detach_display(const Display* display) { displays_.detach(display); }

  // The one window among them, if open; set_window replaces it (null closes
  // it). devices.h opens and closes windows through this.
  Display* window() const { return window_; }
  void set_window(std::unique_ptr<Display> window) {
    if (window_) displays_.detach(window_);
    window_ = window ? &displays_.attach(std::move(window)) : nullptr;
  }

  // Power-on state: text mode, memory and DAC zero, interrupts enabled,
  // an 80386, the virtual beam at the start of a frame. An open window stays
  // open, and with it its real-time retrace.
  void reset() {
    vga_.reset();
    cpu_.reset();
    if (window_) vga_.set_retrace_clock(window_->retrace_clock());
  }

 private:
  VgaHardware vga_;
  Cpu cpu_;
  VideoBios bios_;
  DisplayList displays_;
  Display* window_ = nullptr;
};

// The default machine, made on first use and set up from the environment
// (devices.h) by default_machine.cpp, which sits above both.
Machine& machine();

}  // namespace pc
