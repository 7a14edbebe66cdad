// The default machine: made on first use, set up from the environment, and
// the window and screenshot calls on it. It stands above both the machine and
// its display settings, so that neither needs the other's file.
#include "pc/devices.h"
#include "pc/machine.h"

namespace pc {

Machine& machine() {
  static Machine instance;
  static const bool configured = (apply_environment(instance), true);
  static_cast<void>(configured);
  return instance;
}

bool open_window(const WindowOptions& options, std::string* error) {
  return open_window(machine(), options, error);
}

void close_window() {
  close_window(machine());
}

bool window_is_open() {
  return machine().window() != nullptr;
}

bool save_screenshot(const char* path) {
  return save_screenshot(machine(), path);
}

}  // namespace pc
