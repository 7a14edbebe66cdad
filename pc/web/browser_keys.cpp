// The page's keys by their PC key names (key_names.h).
#include "pc/web/browser_keys.h"

#include <cstring>

#include "pc/key_names.h"

namespace pc::web {
namespace {

// Links a key position as the browser reports it to the name that key_by_name turns into a Key.
// Both strings are literals, so a row owns nothing and stays valid for the whole run.
struct BrowserKey {
  const char* code;  // KeyboardEvent.code
  // Has to be spelt as key_by_name accepts it, since pc_key_for hands back that lookup's result as
  // its own.
  const char* name;
};

// Each code appears once, so the order of rows does not affect the result; a second row for the
// same code would never be reached. Digit1 and Numpad1 map to different names, "1" and "kp1",
// which keeps the two keys distinct.
constexpr BrowserKey kBrowserKeys[] = {
    {"KeyA", "a"},
    {"KeyB", "b"},
    {"KeyC", "c"},
    {"KeyD", "d"},
    {"KeyE", "e"},
    {"KeyF", "f"},
    {"KeyG", "g"},
    {"KeyH", "h"},
    {"KeyI", "i"},
    {"KeyJ", "j"},
    {"KeyK", "k"},
    {"KeyL", "l"},
    {"KeyM", "m"},
    {"KeyN", "n"},
    {"KeyO", "o"},
    {"KeyP", "p"},
    {"KeyQ", "q"},
    {"KeyR", "r"},
    {"KeyS", "s"},
    {"KeyT", "t"},
    {"KeyU", "u"},
    {"KeyV", "v"},
    {"KeyW", "w"},
    {"KeyX", "x"},
    {"KeyY", "y"},
    {"KeyZ", "z"},
    {"Digit1", "1"},
    {"Digit2", "2"},
    {"Digit3", "3"},
    {"Digit4", "4"},
    {"Digit5", "5"},
    {"Digit6", "6"},
    {"Digit7", "7"},
    {"Digit8", "8"},
    {"Digit9", "9"},
    {"Digit0", "0"},
    {"Enter", "enter"},
    {"Escape", "esc"},
    {"Backspace", "backspace"},
    {"Tab", "tab"},
    {"Space", "space"},
    {"Minus", "-"},
    {"Equal", "="},
    {"BracketLeft", "["},
    {"BracketRight", "]"},
    {"Backslash", "\\"},
    {"Semicolon", ";"},
    {"Quote", "'"},
    {"Backquote", "`"},
    {"Comma", ","},
    {"Period", "."},
    {"Slash", "/"},
    {"CapsLock", "capslock"},
    {"F1", "f1"},
    {"F2", "f2"},
    {"F3", "f3"},
    {"F4", "f4"},
    {"F5", "f5"},
    {"F6", "f6"},
    {"F7", "f7"},
    {"F8", "f8"},
    {"F9", "f9"},
    {"F10", "f10"},
    {"F11", "f11"},
    {"F12", "f12"},
    {"ScrollLock", "scrolllock"},
    {"Insert", "insert"},
    {"Home", "home"},
    {"PageUp", "pgup"},
    {"Delete", "delete"},
    {"End", "end"},
    {"PageDown", "pgdn"},
    {"ArrowRight", "right"},
    {"ArrowLeft", "left"},
    {"ArrowDown", "down"},
    {"ArrowUp", "up"},
    {"NumLock", "numlock"},
    {"NumpadDivide", "kp/"},
    {"NumpadMultiply", "kp*"},
    {"NumpadSubtract", "kp-"},
    {"NumpadAdd", "kp+"},
    {"NumpadEnter", "kpenter"},
    {"Numpad1", "kp1"},
    {"Numpad2", "kp2"},
    {"Numpad3", "kp3"},
    {"Numpad4", "kp4"},
    {"Numpad5", "kp5"},
    {"Numpad6", "kp6"},
    {"Numpad7", "kp7"},
    {"Numpad8", "kp8"},
    {"Numpad9", "kp9"},
    {"Numpad0", "kp0"},
    {"NumpadDecimal", "kp."},
    // The key beside left Shift on keyboards outside the US.
    {"IntlBackslash", "0x56"},
    {"ControlLeft", "lctrl"},
    {"ShiftLeft", "lshift"},
    {"AltLeft", "lalt"},
    {"ControlRight", "rctrl"},
    {"ShiftRight", "rshift"},
    {"AltRight", "ralt"},
};

}  // namespace

// Scans the table for an exact, case-sensitive match, then lets key_by_name fill in the key. The
// code must be a terminated string. CanvasDisplay::take_input sends presses and releases alike
// through here, so both yield the same key.
bool pc_key_for(const char* code, Key& key) {
  for (const BrowserKey& b : kBrowserKeys) {
    // For "ArrowUp" this asks key_by_name for "up".
    if (std::strcmp(b.code, code) == 0) return key_by_name(b.name, key);
  }
  // An empty code also ends here, with key left as it was; take_input then drops the event.
  return false;
}

}  // namespace pc::web
