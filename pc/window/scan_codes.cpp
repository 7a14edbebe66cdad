// The host keys by their PC key names (key_names.h).
#include "pc/window/scan_codes.h"

#include "pc/key_names.h"

namespace pc::window {
namespace {

// Turns an SDL scan code into a PC key in two steps: a constant table pairs the scan code with a
// key name, and pc_key_for hands that name to key_by_name, which fills in the Key. The table holds
// no Key values itself, so a row works only if its name is spelled as key_by_name takes it.
// Nothing here changes at run time, so calls may come in any order.
struct HostKey {
  SDL_Scancode scancode;
  const char* name;
};

// Scan codes must not repeat, since the search stops at the first match, but names may: BACKSLASH
// and NONUSHASH both give the backslash key. Keypad keys have names of their own, so KP_1 gives
// "kp1" and not "1". A host key without a row, such as Pause, is refused.
constexpr HostKey kHostKeys[] = {
    {SDL_SCANCODE_A, "a"},
    {SDL_SCANCODE_B, "b"},
    {SDL_SCANCODE_C, "c"},
    {SDL_SCANCODE_D, "d"},
    {SDL_SCANCODE_E, "e"},
    {SDL_SCANCODE_F, "f"},
    {SDL_SCANCODE_G, "g"},
    {SDL_SCANCODE_H, "h"},
    {SDL_SCANCODE_I, "i"},
    {SDL_SCANCODE_J, "j"},
    {SDL_SCANCODE_K, "k"},
    {SDL_SCANCODE_L, "l"},
    {SDL_SCANCODE_M, "m"},
    {SDL_SCANCODE_N, "n"},
    {SDL_SCANCODE_O, "o"},
    {SDL_SCANCODE_P, "p"},
    {SDL_SCANCODE_Q, "q"},
    {SDL_SCANCODE_R, "r"},
    {SDL_SCANCODE_S, "s"},
    {SDL_SCANCODE_T, "t"},
    {SDL_SCANCODE_U, "u"},
    {SDL_SCANCODE_V, "v"},
    {SDL_SCANCODE_W, "w"},
    {SDL_SCANCODE_X, "x"},
    {SDL_SCANCODE_Y, "y"},
    {SDL_SCANCODE_Z, "z"},
    {SDL_SCANCODE_1, "1"},
    {SDL_SCANCODE_2, "2"},
    {SDL_SCANCODE_3, "3"},
    {SDL_SCANCODE_4, "4"},
    {SDL_SCANCODE_5, "5"},
    {SDL_SCANCODE_6, "6"},
    {SDL_SCANCODE_7, "7"},
    {SDL_SCANCODE_8, "8"},
    {SDL_SCANCODE_9, "9"},
    {SDL_SCANCODE_0, "0"},
    {SDL_SCANCODE_RETURN, "enter"},
    {SDL_SCANCODE_ESCAPE, "esc"},
    {SDL_SCANCODE_BACKSPACE, "backspace"},
    {SDL_SCANCODE_TAB, "tab"},
    {SDL_SCANCODE_SPACE, "space"},
    {SDL_SCANCODE_MINUS, "-"},
    {SDL_SCANCODE_EQUALS, "="},
    {SDL_SCANCODE_LEFTBRACKET, "["},
    {SDL_SCANCODE_RIGHTBRACKET, "]"},
    {SDL_SCANCODE_BACKSLASH, "\\"},
    {SDL_SCANCODE_NONUSHASH, "\\"},
    {SDL_SCANCODE_SEMICOLON, ";"},
    {SDL_SCANCODE_APOSTROPHE, "'"},
    {SDL_SCANCODE_GRAVE, "`"},
    {SDL_SCANCODE_COMMA, ","},
    {SDL_SCANCODE_PERIOD, "."},
    {SDL_SCANCODE_SLASH, "/"},
    {SDL_SCANCODE_CAPSLOCK, "capslock"},
    {SDL_SCANCODE_F1, "f1"},
    {SDL_SCANCODE_F2, "f2"},
    {SDL_SCANCODE_F3, "f3"},
    {SDL_SCANCODE_F4, "f4"},
    {SDL_SCANCODE_F5, "f5"},
    {SDL_SCANCODE_F6, "f6"},
    {SDL_SCANCODE_F7, "f7"},
    {SDL_SCANCODE_F8, "f8"},
    {SDL_SCANCODE_F9, "f9"},
    {SDL_SCANCODE_F10, "f10"},
    {SDL_SCANCODE_F11, "f11"},
    {SDL_SCANCODE_F12, "f12"},
    {SDL_SCANCODE_SCROLLLOCK, "scrolllock"},
    {SDL_SCANCODE_INSERT, "insert"},
    {SDL_SCANCODE_HOME, "home"},
    {SDL_SCANCODE_PAGEUP, "pgup"},
    {SDL_SCANCODE_DELETE, "delete"},
    {SDL_SCANCODE_END, "end"},
    {SDL_SCANCODE_PAGEDOWN, "pgdn"},
    {SDL_SCANCODE_RIGHT, "right"},
    {SDL_SCANCODE_LEFT, "left"},
    {SDL_SCANCODE_DOWN, "down"},
    {SDL_SCANCODE_UP, "up"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "numlock"},
    {SDL_SCANCODE_KP_DIVIDE, "kp/"},
    {SDL_SCANCODE_KP_MULTIPLY, "kp*"},
    {SDL_SCANCODE_KP_MINUS, "kp-"},
    {SDL_SCANCODE_KP_PLUS, "kp+"},
    {SDL_SCANCODE_KP_ENTER, "kpenter"},
    {SDL_SCANCODE_KP_1, "kp1"},
    {SDL_SCANCODE_KP_2, "kp2"},
    {SDL_SCANCODE_KP_3, "kp3"},
    {SDL_SCANCODE_KP_4, "kp4"},
    {SDL_SCANCODE_KP_5, "kp5"},
    {SDL_SCANCODE_KP_6, "kp6"},
    {SDL_SCANCODE_KP_7, "kp7"},
    {SDL_SCANCODE_KP_8, "kp8"},
    {SDL_SCANCODE_KP_9, "kp9"},
    {SDL_SCANCODE_KP_0, "kp0"},
    {SDL_SCANCODE_KP_PERIOD, "kp."},
    // The key beside left Shift on keyboards outside the US.
    {SDL_SCANCODE_NONUSBACKSLASH, "0x56"},
    {SDL_SCANCODE_LCTRL, "lctrl"},
    {SDL_SCANCODE_LSHIFT, "lshift"},
    {SDL_SCANCODE_LALT, "lalt"},
    {SDL_SCANCODE_RCTRL, "rctrl"},
    {SDL_SCANCODE_RSHIFT, "rshift"},
    {SDL_SCANCODE_RALT, "ralt"},
};

}  // namespace

bool pc_key_for(SDL_Scancode scancode, Key& key) {
  for (const HostKey& h : kHostKeys) {
    // The first match settles the answer, and key_by_name's own result is passed on: a name it
    // refuses gives false without trying later rows. KP_ENTER, for example, passes over the RETURN
    // row and asks for "kpenter".
    if (h.scancode == scancode) return key_by_name(h.name, key);
  }
  // No row matched, so key still holds whatever the caller put there; it must not be read as a key
  // press unless the result is true.
  return false;
}

}  // namespace pc::window
