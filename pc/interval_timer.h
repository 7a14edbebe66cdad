// The programmable interval timer's channel 2 and the system control port
// 61h: the PC's speaker as programs drive it, with no BIOS involved.
//
//   43h  mode/command: bits 7-6 the channel, 5-4 how the count is read and
//        written (00 latch the count, 01 low byte, 10 high byte, 11 low then
//        high), 3-1 the mode, 0 BCD (counted in binary all the same). A
//        control word for channel 2 stops it until a count is written.
//        Channel 0 keeps the BIOS clock's rate (timer_bios.h) and channel 1
//        the memory refresh: control words for them are taken and ignored.
//        Channel bits 11 are the read-back command; for channel 2 it
//        latches the count and/or the status byte (output, null count,
//        access, mode, BCD).
//   42h  channel 2's count, one byte at a time as the access bits say; a
//        count of 0 stands for 65,536.
//   61h  bit 0 the gate of channel 2, bit 1 the speaker's enable; bits 2-3
//        are kept as written; read back with bit 4 toggling every 18 ticks
//        (the refresh request, about 15 microseconds) and bit 5 the output
//        of channel 2.
//
// The modes, counted in ticks of 1,193,182 Hz from the moment the count is
// written (or the gate rises, in the modes the gate restarts):
//   0  output low until the count has run out, then high; the count goes
//      on down through 0 and wraps. The gate low holds the count.
//   1  one-shot: a rising gate starts it; output low for the count's ticks,
//      then high.
//   2  rate generator: output high, low for the last tick of each period.
//   3  square wave: high for the first half of each period (the larger half
//      of an odd one), low for the rest. The gate low holds the output high.
//   4  as 0, but the output is high and drops for the one tick at the end.
//   5  as 1, with the output of 4.
// A count written while a mode runs takes effect at once, the period
// starting again from the write.
//
// Time is handed in by whoever owns the chip (the machine) as a SpeakerTime:
// units of 1 / (1,193,182 x 44,100) second, so that ticks and sound samples
// are both whole numbers of units.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr std::uint16_t kPortTimerChannel2 = 0x42;
inline constexpr std::uint16_t kPortTimerControl = 0x43;
inline constexpr std::uint16_t kPortSystemControl = 0x61;

inline constexpr std::uint64_t kTimerHz = 1193182;
inline constexpr std::uint64_t kSoundRate = 44100;

// Port 61h's bits.
inline constexpr std::uint8_t kSpeakerGate = 0x01;
inline constexpr std::uint8_t kSpeakerEnable = 0x02;
inline constexpr std::uint8_t kRefreshToggle = 0x10;
inline constexpr std::uint8_t kChannel2Output = 0x20;

using SpeakerTime = std::uint64_t;
inline constexpr SpeakerTime kUnitsPerTick = kSoundRate;
inline constexpr SpeakerTime kUnitsPerSample = kTimerHz;

// What the speaker's cone does: a square-ish wave of `period` ticks, high
// for `high` of them from `origin` on, or nothing at all.
struct SpeakerWave {
  bool sounding = false;
  std::uint32_t period = 0;
  std::uint32_t high = 0;
  SpeakerTime origin = 0;
};

class IntervalTimer {
 public:
  void out(std::uint16_t port, std::uint8_t value, SpeakerTime now);
  std::uint8_t in(std::uint16_t port, SpeakerTime now);

  // Channel 2's output and count at `now`, without reading a port.
  bool output(SpeakerTime now) const;
  std::uint16_t count(SpeakerTime now) const;
  // What the speaker plays: a wave while gate and enable are both set and
  // channel 2 runs a periodic mode (2 or 3); the one-shot modes move the
  // cone once and are not heard.
  SpeakerWave wave() const;

  // Power-on state: channel 2 in mode 3 with no count, gate and speaker off.
  void reset() { *this = IntervalTimer(); }

 private:
  void control(std::uint8_t value, SpeakerTime now);
  void read_back(std::uint8_t value, SpeakerTime now);
  void write_count(std::uint8_t value, SpeakerTime now);
  std::uint8_t read_count(SpeakerTime now);
  void write_port61(std::uint8_t value, SpeakerTime now);
  std::uint8_t status(SpeakerTime now) const;
  // Ticks the count has run since it (re)started.
  std::uint64_t elapsed(SpeakerTime now) const;
  bool gate() const { return (port61_ & kSpeakerGate) != 0; }

  std::uint8_t mode_ = 3;
  std::uint8_t access_ = 3;  // 1 low byte, 2 high byte, 3 low then high
  bool bcd_ = false;
  std::uint32_t reload_ = 0x10000;
  bool loaded_ = false;     // a count written since the control word
  bool triggered_ = false;  // modes 1 and 5: the gate has risen since the load
  SpeakerTime origin_ = 0;  // where elapsed() counts from
  std::uint64_t held_ = 0;  // mode 0 and 4 with the gate low: elapsed ticks kept
  bool write_high_next_ = false;
  std::uint8_t low_written_ = 0;
  bool read_high_next_ = false;
  bool count_latched_ = false;
  std::uint16_t latched_count_ = 0;
  bool status_latched_ = false;
  std::uint8_t latched_status_ = 0;
  std::uint8_t port61_ = 0;
};

}  // namespace pc
