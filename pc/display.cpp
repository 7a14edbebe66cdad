// The display list and the capture of what the card shows.
#include "pc/display.h"

#include <algorithm>
#include <cstring>

#include "base/colour.h"

namespace pc {

Display& DisplayList::attach(std::unique_ptr<Display> display) {
  displays_.push_back(std::move(display));
  return *displays_.back();
}

void DisplayList::detach(const Display* display) {
  auto it = std::find_if(displays_.begin(), displays_.end(),
                         [display](const auto& d) { return d.get() == display; });
  if (it != displays_.end()) displays_.erase(it);
}

// By index, so that a display attached while the others are being told is
// told too and nothing is invalidated under the loop.
void DisplayList::mode_changing(const VgaHardware& vga) {
  for (std::size_t i = 0; i < displays_.size(); ++i) displays_[i]->mode_changing(vga);
}

void DisplayList::retrace_began(const VgaHardware& vga) {
  for (std::size_t i = 0; i < displays_.size(); ++i) displays_[i]->retrace_began(vga);
}

void DisplayList::run_ending(const VgaHardware& vga) {
  for (std::size_t i = 0; i < displays_.size(); ++i) displays_[i]->run_ending(vga);
}

void capture_screen(const VgaHardware& vga, ScreenPicture& picture) {
  picture.mode = vga.mode();
  if (picture.mode == kMode320x200x256) {
    std::memcpy(picture.pixels.data(), vga.display_memory(), kScreenBytes);
  } else {
    picture.pixels.fill(0);
  }
  const auto& dac = vga.dac();
  for (std::size_t i = 0; i < kDacBytes; ++i) picture.colours[i] = base::channel_from_level(dac[i]);
}

}  // namespace pc
