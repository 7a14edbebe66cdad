// Naming and taking the screenshots of PCEMU_SCREENSHOTS.
#include "pc/screenshot_recorder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "base/quote.h"

namespace pc {
namespace {

std::string run_name() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const char* program = program_invocation_short_name;
  if (program == nullptr || *program == '\0') program = "pc";
  return std::string(program) + "-" + stamp + "-" + std::to_string(getpid());
}

}  // namespace

ScreenshotRecorder::ScreenshotRecorder(std::string directory, ScreenshotWriter write,
                                       std::function<void()> failed)
    : directory_(std::move(directory)),
      run_(run_name()),
      write_(write),
      failed_(std::move(failed)),
      picture_(std::make_unique<ScreenPicture>()) {}

void ScreenshotRecorder::shoot(const VgaHardware& vga, const char* suffix) {
  capture_screen(vga, *picture_);
  char tail[40];
  std::snprintf(tail, sizeof tail, "-%04u-%02Xh%s.png", ++count_, picture_->mode, suffix);
  std::string path = directory_ + "/" + run_ + tail;
  // A new name each time, made exclusively: a file or link planted under a
  // name the run was going to use is left alone and reported.
  std::string why;
  if (!write_(path.c_str(), *picture_, true, why)) {
    std::fprintf(stderr, "pcemu: could not write screenshot %s: %s\n", base::quote(path).c_str(),
                 why.c_str());
    if (failed_) failed_();
  }
}

}  // namespace pc
