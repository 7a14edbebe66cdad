// The BIOS time of day: interrupt 1Ah, counted in ticks of the timer chip,
// 1,193,182 / 65,536 (about 18.2) a second.
//
//   AH=00h  CX:DX ticks since midnight; AL 1 when midnight has passed since
//           the last call (then cleared), else 0
//   AH=01h  set the count to CX:DX
//
// The ticks come from the same clock as the retrace: the count is the
// retraces begun (70 a second) scaled to the timer's rate, so headless it
// follows the virtual beam and in a window real time. Each call reads the
// status register once, as a program's loop waiting for the ticks to change
// must let the emulated time move. When the clock is exchanged (a window
// opens or closes) the count carries on from where it was.
//
// Milliseconds come from the same retraces, at 1000/70 ms each: frame n
// (the n-th retrace begun since the machine started or was reset) starts at
// n * 1000 / 70 ms, rounded down, so the count moves in steps of 14 or 15 ms,
// one per frame. Headless every run therefore gives the same values at the
// same point of the program, and in a window they follow real time. Setting
// the BIOS count (AH=01h) does not move them.
#pragma once

#include <cstdint>

#include "pc/registers.h"
#include "pc/vga_hardware.h"

namespace pc {

inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;

class TimerBios {
 public:
  explicit TimerBios(VgaHardware& vga) : vga_(vga) {}
  void int1a(Registers& regs);
  // Ticks since midnight now.
  std::uint32_t ticks();
  // Milliseconds since the machine started or was reset, of the retraces
  // begun before this call's read of the status register (which lets the
  // time move, as ticks() does): a headless program that calls it after
  // frame() became n sees n * 1000 / 70.
  std::uint64_t milliseconds();
  // Retraces begun on every clock since the machine started or was reset,
  // as milliseconds() counts them but without reading the status register:
  // the time base of the speaker's stream (machine.h).
  std::uint64_t retraces();
  void reset();

 private:
  // Ticks counted through the clock in use, plus what earlier clocks and
  // AH=01h contributed.
  std::uint64_t total_ticks();
  // Reads the status register once: the retraces begun on every clock so
  // far, and how many of them began during that read.
  std::uint64_t count_retraces(std::uint64_t& during_read);

  VgaHardware& vga_;
  RetraceClock* clock_seen_ = nullptr;
  std::uint64_t retraces_before_ = 0;  // counted on clocks no longer in use
  std::uint64_t retrace_base_ = 0;     // the current clock's count when it came in
  std::uint64_t last_count_ = 0;       // the current clock's count at the last call
  std::int64_t offset_ = 0;            // from AH=01h
  std::uint64_t last_day_ = 0;
};

}  // namespace pc
