// The PC key behind each key of the host's keyboard, by position (SDL's
// scan codes follow the USB usage table), so that whatever layout the host
// has, the program gets the key at that place on a PC keyboard.
#pragma once

#include <SDL.h>

#include "pc/keyboard_controller.h"

namespace pc::window {

// False for a host key the PC keyboard does not have.
bool pc_key_for(SDL_Scancode scancode, Key& key);

}  // namespace pc::window
