// keys.h on the default machine.
#include "pc/keys.h"

#include "pc/machine.h"

namespace pc {

bool key_held(KeyCode key) {
  return machine().key_held(key);
}

bool key_pressed() {
  return machine().key_pressed();
}

KeyPress read_key() {
  return machine().read_key();
}

bool quit_requested() {
  return machine().quit_requested();
}

}  // namespace pc
