// Names of the PC's keys, as input scripts write them, and the keys that
// type each printable character on a US keyboard.
//
// Letters and digits are named by themselves (a, 7); punctuation keys by
// the character they type unshifted (- = [ ] ; ' ` \ , . /); the others:
// esc backspace tab enter lctrl lshift rshift lalt space capslock f1-f12
// numlock scrolllock kp0-kp9 kp. kp* kp- kp+ kpenter kp/ rctrl ralt
// up down left right home end pgup pgdn insert delete. Any key can also be
// given by its make code in hexadecimal, 0x48, or 0xE048 for an E0h key.
// The names come from key_table.h.
//
// Names are read whatever their case (Esc, ESC and esc are one key), and
// besides those above: the enumerators of keys.h (Digit1, LeftBracket,
// KpStar ...) and escape, return, ctrl, control, alt, shift (the left
// ones), del, ins, pageup, pagedown, pgdown, bksp, spacebar, caps, kpdel
// (kp.). key_name always gives the name of the list above.
#pragma once

#include <string>
#include <string_view>

#include "pc/keyboard_controller.h"

namespace pc {

bool key_by_name(std::string_view name, Key& key);
// The name key_by_name reads back; the hexadecimal form for a key without one.
std::string key_name(Key key);
// The name of the list above nearest to an unknown `name`, within two edits
// (insert, delete or replace a character), for a "did you mean" hint; empty
// when none is that near.
std::string nearest_key_name(std::string_view name);
// The key that types c, and whether Shift must be held; false for a
// character no key types.
bool key_for_char(char c, Key& key, bool& shift);

}  // namespace pc
