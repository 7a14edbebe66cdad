// The displays attached to the emulated card, and the picture they show.
// What a display is told, and when, is in display_events.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/display_events.h"
#include "pc/vga_hardware.h"

namespace pc {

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

// Writes a picture as an image file (PNG screenshots, pc/png): replaces
// `path` whole or creates it; with `new_file` only creates it, never through
// a name already taken (a link included). False, with `why` saying why,
// when no file was written.
using ScreenshotWriter = bool (*)(const char* path, const ScreenPicture& picture, bool new_file,
                                  std::string& why);

}  // namespace pc
