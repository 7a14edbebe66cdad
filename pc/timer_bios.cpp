// Ticks from retraces.
#include "pc/timer_bios.h"

namespace pc {
namespace {

// Ticks per retrace: 1193182 / 65536 / 70.
constexpr std::uint64_t kTickNumerator = 1193182;
constexpr std::uint64_t kTickDenominator = 65536ull * 70;
constexpr std::uint64_t kMillisecondsPerSecond = 1000;
constexpr std::uint64_t kRetracesPerSecond = 70;

}  // namespace

// Null is also what the card reports for its built-in beam, so with that beam the next call sees
// no exchange and counts from 0.
void TimerBios::reset() {
  clock_seen_ = nullptr;
  retraces_before_ = retrace_base_ = last_count_ = 0;
  offset_ = 0;
  last_day_ = 0;
}

std::uint64_t TimerBios::retraces() {
  RetraceClock* clock = vga_.retrace_clock();
  const std::uint64_t count = vga_.retrace_count();
  if (clock != clock_seen_) {
    // The old clock's retraces stay counted; the new one counts from here.
    retraces_before_ += last_count_ - retrace_base_;
    clock_seen_ = clock;
    retrace_base_ = count;
  }
  last_count_ = count;
  return retraces_before_ + (count - retrace_base_);
}

std::uint64_t TimerBios::count_retraces(std::uint64_t& during_read) {
  // A clock new since the last call counts from this read.
  const bool exchanged = vga_.retrace_clock() != clock_seen_;
  const std::uint64_t earlier = retraces();
  vga_.in(kPortInputStatus1);
  const std::uint64_t now = retraces();
  during_read = exchanged ? 0 : now - earlier;
  return now;
}

std::uint64_t TimerBios::milliseconds() {
  // The retrace that this read itself let begin is left out, so that the
  // time matches the frames the machine counts: those see a retrace only at
  // the read after the beam reached it.
  std::uint64_t during_read = 0;
  const std::uint64_t retraces = count_retraces(during_read) - during_read;
  return retraces * kMillisecondsPerSecond / kRetracesPerSecond;
}

std::uint64_t TimerBios::total_ticks() {
  std::uint64_t during_read = 0;
  const std::uint64_t retraces = count_retraces(during_read);
  auto ticks = static_cast<std::int64_t>(retraces * kTickNumerator / kTickDenominator) + offset_;
  return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

std::uint32_t TimerBios::ticks() {
  return static_cast<std::uint32_t>(total_ticks() % kTicksPerDay);
}

void TimerBios::int1a(Registers& regs) {
  switch (regs.ah()) {
    case 0x00: {
      const std::uint64_t total = total_ticks();
      const std::uint64_t day = total / kTicksPerDay;
      const auto now = static_cast<std::uint32_t>(total % kTicksPerDay);
      regs.ax = word_of(regs.ah(), day != last_day_ ? 1 : 0);
      last_day_ = day;
      regs.cx = static_cast<std::uint16_t>(now >> 16);
      regs.dx = static_cast<std::uint16_t>(now);
      break;
    }
    case 0x01: {
      const std::uint32_t wanted = static_cast<std::uint32_t>(regs.cx) << 16 | regs.dx;
      const std::uint64_t total = total_ticks();
      // The total already includes offset_, so only the difference is added: total 1000 with
      // offset 200, wanted 50, gives offset -750 and a total of 800 - 750 = 50.
      offset_ += static_cast<std::int64_t>(wanted) - static_cast<std::int64_t>(total);
      last_day_ = 0;
      break;
    }
    default:
      break;
  }
}

}  // namespace pc
