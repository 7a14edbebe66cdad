// The default machine: made on first use, set up from the environment, and
// the window and screenshot calls on it. It stands above both the machine and
// its display settings, so that neither needs the other's file.
#include "pc/devices.h"
#include "pc/machine.h"

namespace pc {

// Set up once, even when the setting up ends the run (a bad input script):
// the calls after it then find the machine as the run left it rather than
// trying the environment again.
namespace {
Machine* made = nullptr;
}  // namespace

Machine& machine() {
  static Machine instance;
  static bool configured = false;
  if (!configured) {
    configured = true;
    made = &instance;
    apply_environment(instance);
  }
  return instance;
}

Machine* default_machine_if_made() {
  return made;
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
