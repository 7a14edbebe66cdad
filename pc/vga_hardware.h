// The emulated VGA itself: display memory, the DAC and its ports, input
// status register 1, the sequencer's reset register, and the two graphics
// controller registers that decide whether the card shows 256-colour graphics
// or text. No BIOS logic lives here; the video BIOS (video_bios.h) drives
// this through its ports and display memory exactly as firmware drives a real
// card. What the card shows goes to a Display (display.h), if one is plugged
// in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/retrace_clock.h"
#include "pc/vga_numbers.h"

namespace pc {

// Sees every port access after it has taken effect. Tests use it to learn
// what the processor and the beam were doing as a byte went by.
class PortObserver {
 public:
  virtual ~PortObserver() = default;
  virtual void port_written(std::uint16_t port, std::uint8_t value) = 0;
  virtual void port_read(std::uint16_t port, std::uint8_t value) = 0;
};

class Display;

class VgaHardware {
 public:
  VgaHardware() { reset(); }

  // Segment A000h: the first 64,000 bytes are the mode-13h screen.
  std::uint8_t* display_memory() { return memory_.data(); }
  const std::uint8_t* display_memory() const { return memory_.data(); }

  // I/O ports. Unknown ports read as FFh and ignore writes, like an empty bus.
  void out(std::uint16_t port, std::uint8_t value);
  std::uint8_t in(std::uint16_t port);
  // REP OUTSB: the bytes go to one port in order.
  void out_string(std::uint16_t port, const std::uint8_t* data, std::size_t count);

  // The DAC registers as the display uses them: register k at bytes 3k..3k+2.
  const std::array<std::uint8_t, kDacBytes>& dac() const { return dac_; }

  // What the card shows, as the mode number of the two it knows: 13h while
  // the graphics controller selects graphics with 256-colour shifting, 03h
  // otherwise. A real mode set also programs the sequencer, CRTC and
  // attribute controller; only these two registers matter to a display here.
  std::uint8_t mode() const;

  // Source of the retrace bit; null selects the built-in virtual beam.
  void set_retrace_clock(RetraceClock* clock) { clock_ = clock; }
  RetraceClock* retrace_clock() const { return clock_; }
  VirtualBeam& beam() { return beam_; }
  // Retraces begun by the clock now in use (RetraceClock::retrace_count).
  std::uint64_t retrace_count() { return (clock_ ? *clock_ : beam_).retrace_count(); }

  // What the card's picture goes to; null for none. It is told when the
  // sequencer enters reset (a mode set begins) and when a read of the status
  // register is the first to see a retrace, the moment a program waiting for
  // the retrace takes as the start of a frame. A display stays plugged in
  // across reset, as a monitor stays connected.
  void set_display(Display* display) { display_ = display; }

  // Null for none.
  void set_port_observer(PortObserver* observer) { observer_ = observer; }

  // Power-on state: memory and DAC zero, text mode, sequencer running, beam
  // at frame start, no clock or observer plugged in.
  void reset();

 private:
  // On a cache line of its own: whole-screen copies to and from it run at
  // the speed of the C library's copy only from an aligned start (one from
  // 8 bytes past a line took 8 % longer).
  alignas(64) std::array<std::uint8_t, kDisplayMemorySize> memory_;
  std::array<std::uint8_t, kDacBytes> dac_;
  std::uint8_t write_index_ = 0;
  std::uint8_t write_component_ = 0;
  std::uint8_t read_index_ = 0;
  std::uint8_t read_component_ = 0;
  std::array<std::uint8_t, kGcRegisterCount> graphics_;
  std::uint8_t graphics_index_ = 0;
  std::uint8_t sequencer_index_ = 0;
  std::uint8_t sequencer_reset_ = kSeqRunning;
  VirtualBeam beam_;
  bool saw_retrace_ = false;  // the last status read found the beam in retrace
  RetraceClock* clock_ = nullptr;
  PortObserver* observer_ = nullptr;
  Display* display_ = nullptr;
};

}  // namespace pc
