// The speaker through the adapter's ports, as the period libraries did it.
#include "pc/interval_timer.h"
#include "pc/machine.h"
#include "rasterlib/adapter.h"
#include "rasterlib/rasterlib.h"

namespace rasterlib {
namespace {

constexpr std::uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr unsigned kLargestCount = 0x10000;         // written as 0

void wait_until(std::uint64_t ms) {
  const std::uint64_t now = pc::milliseconds();
  if (ms > now) pc::delay(ms - now);
}

// `hz` from `start` to `start` + `ms` on the emulated clock, the last
// kNoteGapMs of it silent.
void sound_for(unsigned hz, std::uint64_t start, unsigned ms) {
  const unsigned gap = ms < kNoteGapMs ? ms : kNoteGapMs;
  if (hz != 0) sound(hz);
  wait_until(start + ms - gap);
  nosound();
  wait_until(start + ms);
}

}  // namespace

void sound(unsigned hz) {
  if (hz == 0) {
    nosound();
    return;
  }
  const unsigned long divisor = (pc::kTimerHz + hz / 2) / hz;
  const unsigned long count = divisor > kLargestCount ? kLargestCount : divisor < 1 ? 1 : divisor;
  adapter::out(pc::kPortTimerControl, kChannel2SquareWave);
  adapter::out(pc::kPortTimerChannel2, static_cast<std::uint8_t>(count & 0xFF));
  adapter::out(pc::kPortTimerChannel2, static_cast<std::uint8_t>((count >> 8) & 0xFF));
  const std::uint8_t was = adapter::in(pc::kPortSystemControl);
  adapter::out(pc::kPortSystemControl,
               static_cast<std::uint8_t>(was | pc::kSpeakerGate | pc::kSpeakerEnable));
}

void nosound() {
  const std::uint8_t was = adapter::in(pc::kPortSystemControl);
  adapter::out(pc::kPortSystemControl,
               static_cast<std::uint8_t>(was & ~(pc::kSpeakerGate | pc::kSpeakerEnable)));
}

void note(unsigned hz, unsigned ms) {
  sound_for(hz, pc::milliseconds(), ms);
}

void tune(const Note* notes, std::size_t count) {
  if (notes == nullptr) return;
  // Each note is timed from where the last should have ended, so that the
  // frames the waits round up to do not add up over a tune.
  std::uint64_t at = pc::milliseconds();
  for (std::size_t i = 0; i < count; ++i) {
    sound_for(notes[i].hz, at, notes[i].ms);
    at += notes[i].ms;
  }
}

}  // namespace rasterlib
