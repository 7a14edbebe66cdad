// What the emulated card tells whatever shows its picture: the monitor side
// of the adapter, seen from the card, which needs nothing more of it.
//
// A Display is told three things, each time with the card to look at:
//   mode_changing  the card is about to be reprogrammed for another mode (or
//                  the same one again); memory, DAC and mode() still hold the
//                  picture shown until now
//   retrace_began  the program has seen a vertical retrace begin, so what is
//                  in display memory and the DAC now is the next frame
//   run_ending     the machine is going away at the end of the run
// Every call has a default that does nothing, so a display takes only what it
// needs. Headless is simply no display at all. A window (pc/window) and the
// screenshot recorder are displays (display.h).
#pragma once

namespace pc {

class RetraceClock;
class VgaHardware;

class Display {
 public:
  virtual ~Display() = default;
  virtual void mode_changing(const VgaHardware& /*vga*/) {}
  virtual void retrace_began(const VgaHardware& /*vga*/) {}
  virtual void run_ending(const VgaHardware& /*vga*/) {}
  // What a display that shows the picture in real time (a window) keeps the
  // retrace to; null for the card's virtual beam. The machine plugs it into
  // the card again when it is reset.
  virtual RetraceClock* retrace_clock() { return nullptr; }
};

}  // namespace pc
