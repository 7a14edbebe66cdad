// The default machine instance.
#include "pc/machine.h"

namespace pc {

Machine& machine() {
  static Machine instance;
  return instance;
}

}  // namespace pc
