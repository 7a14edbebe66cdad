// Channel 2 of the timer chip and port 61h, as functions of the time handed in.
#include "pc/interval_timer.h"

namespace pc {
namespace {

// What a written count of 0 stands for; low16 turns it back into 0 when the count is read.
constexpr std::uint32_t kFullCount = 0x10000;
// The refresh request toggles every 15.08 microseconds: 18 ticks.
constexpr std::uint64_t kRefreshTicks = 18;
constexpr std::uint8_t kReadBackCommand = 3;
constexpr std::uint8_t kReadBackChannel2 = 0x08;
// These two work in reverse: a set bit leaves the count, or the status, unlatched.
constexpr std::uint8_t kReadBackNoCount = 0x20;
constexpr std::uint8_t kReadBackNoStatus = 0x10;
constexpr std::uint8_t kKeptPort61Bits = 0x0F;

std::uint16_t low16(std::uint64_t value) {
  return static_cast<std::uint16_t>(value & 0xFFFF);
}

}  // namespace

void IntervalTimer::out(std::uint16_t port, std::uint8_t value, SpeakerTime now) {
  if (port == kPortTimerControl) control(value, now);
  if (port == kPortTimerChannel2) write_count(value, now);
  if (port == kPortSystemControl) write_port61(value, now);
}

std::uint8_t IntervalTimer::in(std::uint16_t port, SpeakerTime now) {
  if (port == kPortTimerChannel2) return read_count(now);
  if (port == kPortSystemControl) {
    // Derived from the time alone: ticks 0 to 17 read 0, 18 to 35 read 1.
    const bool refresh = (now / kUnitsPerTick / kRefreshTicks) % 2 != 0;
    return static_cast<std::uint8_t>((port61_ & kKeptPort61Bits) | (refresh ? kRefreshToggle : 0) |
                                     (output(now) ? kChannel2Output : 0));
  }
  return 0xFF;  // the control port cannot be read
}

// Ticks counted since the count was loaded or restarted: those banked in held_ plus those since
// origin_. In modes 0 and 4 a low gate stops the counting, so held_ alone is the answer. A `now`
// not past origin_ adds 0, as the unsigned difference would wrap.
std::uint64_t IntervalTimer::elapsed(SpeakerTime now) const {
  const bool holds = mode_ == 0 || mode_ == 4;
  if (holds && !gate()) return held_;
  const std::uint64_t running = now > origin_ ? (now - origin_) / kUnitsPerTick : 0;
  return held_ + running;
}

// The level follows from the elapsed ticks. With a count of 4, mode 2 is low only in the last tick
// of each four; with 5, mode 3 is high for three ticks and low for two. Modes 4 and 5 go low for
// the single tick at which the count runs out.
bool IntervalTimer::output(SpeakerTime now) const {
  if (!loaded_) return mode_ != 0;
  const std::uint64_t n = reload_;
  const std::uint64_t e = elapsed(now);
  switch (mode_) {
    case 0:
      return e >= n;
    case 1:
      return !triggered_ || e >= n;
    case 2:
      // A count of 1 would be low at every tick, so it is held high.
      return !gate() || n < 2 || e % n != n - 1;
    case 3:
      return !gate() || e % n < (n + 1) / 2;
    case 4:
      return e != n;
    default:
      return !triggered_ || e != n;
  }
}

std::uint16_t IntervalTimer::count(SpeakerTime now) const {
  const std::uint64_t n = reload_;
  if (!loaded_) return low16(n);
  const std::uint64_t e = elapsed(now);
  switch (mode_) {
    case 0:
    case 4:
      // Past zero the count wraps on in 16 bits: 3 loaded and 5 ticks gone reads FFFEh.
      return low16(n - e);
    case 1:
    case 5:
      return low16(triggered_ ? n - e : n);
    case 2:
      return low16(gate() ? n - e % n : n);
    default: {
      if (!gate()) return low16(n);
      // Down by two through each half of the period.
      const std::uint64_t phase = e % n;
      const std::uint64_t first_half = (n + 1) / 2;
      const std::uint64_t into_half = phase < first_half ? phase : phase - first_half;
      // A count of 5 reads 5, 3, 1 and then 5, 3.
      return low16(n - 2 * into_half);
    }
  }
}

SpeakerWave IntervalTimer::wave() const {
  SpeakerWave w;
  const bool periodic = mode_ == 2 || mode_ == 3;
  const bool enabled =
      (port61_ & (kSpeakerGate | kSpeakerEnable)) == (kSpeakerGate | kSpeakerEnable);
  if (!enabled || !loaded_ || !periodic) return w;
  w.period = reload_;
  w.high = mode_ == 3 ? (reload_ + 1) / 2 : reload_ - 1;
  w.origin = origin_;
  // A count of 1 leaves no low part in mode 3 and no high part in mode 2, so neither sounds.
  w.sounding = w.high > 0 && w.high < w.period;
  return w;
}

std::uint8_t IntervalTimer::status(SpeakerTime now) const {
  return static_cast<std::uint8_t>((output(now) ? 0x80 : 0) | (loaded_ ? 0 : 0x40) | access_ << 4 |
                                   mode_ << 1 | (bcd_ ? 1 : 0));
}

void IntervalTimer::control(std::uint8_t value, SpeakerTime now) {
  const std::uint8_t channel = value >> 6;
  if (channel == kReadBackCommand) {
    read_back(value, now);
    return;
  }
  if (channel != 2) return;
  const std::uint8_t access = (value >> 4) & 3;
  // Access 0 latches the count and leaves the mode as it is; a latch not yet read out keeps its
  // older value.
  if (access == 0) {
    if (!count_latched_) {
      latched_count_ = count(now);
      count_latched_ = true;
    }
    return;
  }
  std::uint8_t mode = (value >> 1) & 7;
  if (mode > 5) mode = static_cast<std::uint8_t>(mode - 4);  // 6 and 7 are 2 and 3
  mode_ = mode;
  access_ = access;
  bcd_ = (value & 1) != 0;
  loaded_ = false;
  triggered_ = false;
  held_ = 0;
  write_high_next_ = false;
  read_high_next_ = false;
  count_latched_ = false;
  status_latched_ = false;
}

void IntervalTimer::read_back(std::uint8_t value, SpeakerTime now) {
  if ((value & kReadBackChannel2) == 0) return;
  if ((value & kReadBackNoCount) == 0 && !count_latched_) {
    latched_count_ = count(now);
    count_latched_ = true;
  }
  if ((value & kReadBackNoStatus) == 0 && !status_latched_) {
    latched_status_ = status(now);
    status_latched_ = true;
  }
}

void IntervalTimer::write_count(std::uint8_t value, SpeakerTime now) {
  std::uint32_t written = value;
  if (access_ == 2) {
    written = static_cast<std::uint32_t>(value) << 8;
  } else if (access_ == 3) {
    if (!write_high_next_) {
      // The low byte waits here; the old count runs on until the high byte arrives.
      low_written_ = value;
      write_high_next_ = true;
      return;
    }
    write_high_next_ = false;
    written = static_cast<std::uint32_t>(value) << 8 | low_written_;
  }
  reload_ = written == 0 ? kFullCount : written;
  loaded_ = true;
  triggered_ = false;
  held_ = 0;
  origin_ = now;
}

std::uint8_t IntervalTimer::read_count(SpeakerTime now) {
  // A latched status comes out ahead of a latched count, which stays for the next reads.
  if (status_latched_) {
    status_latched_ = false;
    return latched_status_;
  }
  const std::uint16_t value = count_latched_ ? latched_count_ : count(now);
  const auto low = static_cast<std::uint8_t>(value & 0xFF);
  const auto high = static_cast<std::uint8_t>(value >> 8);
  std::uint8_t byte = low;
  bool done = true;
  if (access_ == 2) {
    byte = high;
  } else if (access_ == 3) {
    byte = read_high_next_ ? high : low;
    // In two-byte access a latched 1234h gives 34h, then 12h, and only then is the latch released.
    done = read_high_next_;
    read_high_next_ = !read_high_next_;
  }
  if (done) count_latched_ = false;
  return byte;
}

void IntervalTimer::write_port61(std::uint8_t value, SpeakerTime now) {
  const bool was = gate();
  const bool rises = !was && (value & kSpeakerGate) != 0;
  const bool falls = was && (value & kSpeakerGate) == 0;
  // Banked before port61_ takes the low gate, after which elapsed would return the old held_.
  if (falls && (mode_ == 0 || mode_ == 4)) held_ = elapsed(now);
  port61_ = static_cast<std::uint8_t>(value & kKeptPort61Bits);
  if (!rises) return;
  if (mode_ == 1 || mode_ == 5) {
    if (!loaded_) return;
    triggered_ = true;
    held_ = 0;
  }
  // Modes 0 and 4 count on from what they held; 2 and 3 start the period again.
  if (mode_ != 0 && mode_ != 4) held_ = 0;
  // With held_ kept, a mode 0 count stopped after 30 ticks goes on from 30.
  origin_ = now;
}

}  // namespace pc
