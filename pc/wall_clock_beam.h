// A retrace signal that follows real time at the VGA's 70 frames a second,
// for a picture that is watched as it happens.
//
// A mode-13h frame is 449 lines, 400 of them displayed; the beam is counted
// as in retrace for the other 49, the last 1.56 ms of every 14.29 ms frame.
// Frame 0 starts when the beam is made. Time comes from a TimeSource, so that
// tests can drive the beam through any instant without waiting for it.
//
// A program that polls the status bit in a tight loop would spin for most of
// each frame; instead, a read that finds the beam outside the retrace, right
// after another such read in the same frame, sleeps until the retrace is due.
// The read that follows then sees it. Only the pacing changes: every read
// still reports the beam as it was at the moment of the read.
#pragma once

#include <cstdint>

#include "pc/retrace_clock.h"

namespace pc {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Nanoseconds on a clock that never goes back.
  virtual std::uint64_t now_ns() = 0;
  virtual void sleep_ns(std::uint64_t ns) = 0;
};

// The host's steady clock.
class SteadyTime final : public TimeSource {
 public:
  std::uint64_t now_ns() override;
  void sleep_ns(std::uint64_t ns) override;
};

class WallClockBeam final : public RetraceClock {
 public:
  static constexpr std::uint64_t kFramesPerSecond = 70;
  static constexpr std::uint64_t kLinesPerFrame = 449;
  static constexpr std::uint64_t kDisplayedLines = 400;

  explicit WallClockBeam(TimeSource& time);

  bool sample_retrace() override;
  std::uint64_t retrace_count() override;

 private:
  struct Phase {
    std::uint64_t frame;
    bool in_retrace;
    std::uint64_t ns_to_retrace;  // 0 while in retrace
  };
  Phase phase_at(std::uint64_t ns) const;

  TimeSource& time_;
  std::uint64_t start_ns_;
  bool polled_ = false;  // the last read found the beam outside the retrace
  std::uint64_t polled_frame_ = 0;
};

}  // namespace pc
