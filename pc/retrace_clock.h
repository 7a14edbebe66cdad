// Where the vertical-retrace bit of input status register 1 comes from.
//
// The VGA raises the bit once per displayed frame. The emulated adapter asks a
// RetraceClock each time the status register is read, so what drives the
// signal is a seam: headless runs use VirtualBeam, which moves only as the bit
// is read (every wait ends after a few reads, the same way every run), and a
// window shown in real time can supply a clock that follows the wall clock.
#pragma once

#include <cstdint>

namespace pc {

class RetraceClock {
 public:
  virtual ~RetraceClock() = default;
  // One read of the status register: true while the beam is in vertical retrace.
  virtual bool sample_retrace() = 0;
  // Vertical retraces begun since the clock started, whether or not anyone
  // read the register then: the time base of the BIOS tick count. A clock
  // that cannot tell says 0.
  virtual std::uint64_t retrace_count() { return 0; }
};

// A beam that takes one step per read. A frame is kStepsPerFrame steps, the
// last kRetraceSteps of them in retrace; a new retrace begins when the
// position wraps into the retrace steps.
class VirtualBeam final : public RetraceClock {
 public:
  static constexpr std::uint32_t kStepsPerFrame = 16;
  static constexpr std::uint32_t kRetraceSteps = 4;
  static constexpr std::uint32_t kFirstRetraceStep = kStepsPerFrame - kRetraceSteps;

  bool sample_retrace() override {
    bool in_retrace = position_ >= kFirstRetraceStep;
    advance();
    return in_retrace;
  }

  // Current place of the beam, without moving it.
  bool in_retrace() const { return position_ >= kFirstRetraceStep; }
  std::uint32_t position() const { return position_; }
  // Number of retraces begun since the beam was made or reset.
  std::uint64_t retraces_begun() const { return retraces_; }
  std::uint64_t retrace_count() override { return retraces_; }

  // For tests: put the beam at the start of the display part of a frame, or
  // at the first step of a retrace (which then counts as begun).
  void place_in_display() { position_ = 0; }
  void place_at_retrace_start() {
    position_ = kFirstRetraceStep;
    ++retraces_;
  }
  void reset() {
    position_ = 0;
    retraces_ = 0;
  }

 private:
  void advance() {
    position_ = (position_ + 1) % kStepsPerFrame;
    if (position_ == kFirstRetraceStep) ++retraces_;
  }

  std::uint32_t position_ = 0;
  std::uint64_t retraces_ = 0;
};

}  // namespace pc
