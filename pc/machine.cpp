// The default machine instance, set up from the environment when first used.
#include "pc/machine.h"

#include "pc/devices.h"

namespace pc {

Machine& machine() {
  static Machine instance;
  static const bool configured = (apply_environment(instance), true);
  static_cast<void>(configured);
  return instance;
}

}  // namespace pc
