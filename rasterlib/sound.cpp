// The speaker through the adapter's ports, as the period libraries did it.
#include "pc/interval_timer.h"
#include "pc/machine.h"
#include "rasterlib/adapter.h"
#include "rasterlib/rasterlib.h"

namespace rasterlib {
namespace {

constexpr std::uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr unsigned kLargestCount = 0x10000;         // written as 0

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
  const unsigned gap = ms < kNoteGapMs ? ms : kNoteGapMs;
  if (hz != 0) sound(hz);
  pc::delay(ms - gap);
  nosound();
  pc::delay(gap);
}

void tune(const Note* notes, std::size_t count) {
  if (notes == nullptr) return;
  for (std::size_t i = 0; i < count; ++i) note(notes[i].hz, notes[i].ms);
}

}  // namespace rasterlib
