// The PC key behind each key of the page's keyboard, by position (the
// browser's KeyboardEvent.code names the place, not the character), so that
// whatever layout the host has, the program gets the key at that place on a
// PC keyboard.
#pragma once

#include "pc/keyboard_controller.h"

namespace pc::web {

// False for a key the PC keyboard does not have.
bool pc_key_for(const char* code, Key& key);

}  // namespace pc::web
