// A BIOS service of the default machine called as a program calls it with
// only AX set (`mov ax, 3; int 33h`), for the callers that need no other
// register going in: the registers the service answers in.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "pc/registers.h"

namespace pc {

// `service` is the interrupt: &Machine::int10, int16, int1a, int33, ...
inline Registers call_bios(void (Machine::*service)(Registers&), std::uint16_t ax) {
  Registers r;
  r.ax = ax;
  (machine().*service)(r);
  return r;
}

}  // namespace pc
