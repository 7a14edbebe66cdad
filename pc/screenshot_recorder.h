// The display behind PCEMU_SCREENSHOTS: a PNG of the screen before each mode
// set and one at the end of the run.
//
// Files are named <run>-<NNNN>-<mode>.png, the last one
// <run>-<NNNN>-<mode>-exit.png. <run> is program-YYYYMMDD-HHMMSS-pid, the
// local time when the recorder was set up, and NNNN counts from 0001, so one
// run's files sort in the order taken and runs into one folder never clash.
// <mode> is what the picture shows, 13h or 03h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pc/display.h"

namespace pc {

class ScreenshotRecorder final : public Display {
 public:
  // `failed` is told of each shot that could not be written, after its
  // `pcemu:` line.
  ScreenshotRecorder(std::string directory, ScreenshotWriter write,
                     std::function<void()> failed = {});

  void mode_changing(const VgaHardware& vga) override { shoot(vga, ""); }
  void run_ending(const VgaHardware& vga) override { shoot(vga, "-exit"); }

 private:
  void shoot(const VgaHardware& vga, const char* suffix);

  std::string directory_;
  std::string run_;
  ScreenshotWriter write_;
  std::function<void()> failed_;
  unsigned count_ = 0;
  std::unique_ptr<ScreenPicture> picture_;
};

}  // namespace pc
