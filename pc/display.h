// What shows the emulated card's picture: the monitor side of the adapter.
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
// screenshot recorder are displays; ScreenPicture is what they both show.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/vga_hardware.h"

namespace pc {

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

// Every display attached to one card, told of each event in the order they
// were attached. It owns them.
class DisplayList final : public Display {
 public:
  Display& attach(std::unique_ptr<Display> display);
  // Destroys the display; one not in the list is ignored.
  void detach(const Display* display);
  bool empty() const { return displays_.empty(); }

  void mode_changing(const VgaHardware& vga) override;
  void retrace_began(const VgaHardware& vga) override;
  void run_ending(const VgaHardware& vga) override;

 private:
  std::vector<std::unique_ptr<Display>> displays_;
};

// The picture the card shows at one moment, as a monitor sees it: 320 x 200
// colour indices and the 256 colours they select, in 8-bit channels
// (colour.h). In mode 13h the indices are the screen's bytes; text mode is
// shown as a plain screen in colour 0, its characters left undrawn.
struct ScreenPicture {
  std::uint8_t mode = kModeText80x25;
  std::array<std::uint8_t, kScreenBytes> pixels{};
  std::array<std::uint8_t, kDacBytes> colours{};  // register k at 3k, 3k+1, 3k+2
};

void capture_screen(const VgaHardware& vga, ScreenPicture& picture);

// Writes a picture as an image file (PNG screenshots, pc/png); false when no
// file was written.
using ScreenshotWriter = bool (*)(const char* path, const ScreenPicture& picture);

}  // namespace pc
