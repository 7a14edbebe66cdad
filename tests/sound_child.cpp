// A small program for the sound tests: it plays through the library and
// through the ports as period games did, and never mentions a sound file or
// a device, so that what is heard comes from PCEMU_SOUND and the window
// alone. With the argument "bell" it rings the teletype's bell instead.
// It says "played" on standard output when it is done.
#include <cstdio>
#include <cstring>

#include "pc/interval_timer.h"
#include "pc/machine.h"
#include "pc/run_ended.h"
#include "rasterlib/rasterlib.h"
#include "support/sound_child_script.h"

namespace {

bool bell = false;

int run_child() {
  if (bell) {
    pc::Registers r;
    r.ax = 0x0E07;
    pc::machine().int10(r);
  } else {
    rasterlib::on();
    rasterlib::sound(testsupport::kChildFirstHz);
    pc::delay(testsupport::kChildFirstMs);
    rasterlib::nosound();
    pc::delay(testsupport::kChildRestMs);
    // Channel 2 by hand: square wave, count low then high, gate and speaker.
    pc::Machine& m = pc::machine();
    m.out(pc::kPortTimerControl, 0xB6);
    m.out(pc::kPortTimerChannel2, testsupport::kChildDivisor & 0xFF);
    m.out(pc::kPortTimerChannel2, testsupport::kChildDivisor >> 8);
    m.out(pc::kPortSystemControl, static_cast<std::uint8_t>(m.in(pc::kPortSystemControl) | 3));
    // Timed by the BIOS clock, as the stream is: in a window a busy machine
    // may let a retrace go unseen, but never uncounted.
    pc::delay(testsupport::kChildPortMs);
    m.out(pc::kPortSystemControl, static_cast<std::uint8_t>(m.in(pc::kPortSystemControl) & ~3));
    rasterlib::tune(testsupport::kChildTune);
    rasterlib::off();
  }
  std::puts("played");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bell = argc > 1 && std::strcmp(argv[1], "bell") == 0;
  return pc::run_program(run_child);
}
