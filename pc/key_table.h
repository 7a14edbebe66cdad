// The one table of the PC's keys: each key's name in an enumerator
// (keys.h), its name in input scripts (key_names.h) and its set-1 make
// code, with kExtendedKey (0x100) for a key sent after E0h. Both the
// enumeration and the script names are made from it, so they cannot drift
// apart.
#pragma once

// PC_ROW_(Enumerator, "script name", make code)
#define PC_KEY_TABLE(PC_ROW_)             \
  PC_ROW_(Esc, "esc", 0x01)               \
  PC_ROW_(Digit1, "1", 0x02)              \
  PC_ROW_(Digit2, "2", 0x03)              \
  PC_ROW_(Digit3, "3", 0x04)              \
  PC_ROW_(Digit4, "4", 0x05)              \
  PC_ROW_(Digit5, "5", 0x06)              \
  PC_ROW_(Digit6, "6", 0x07)              \
  PC_ROW_(Digit7, "7", 0x08)              \
  PC_ROW_(Digit8, "8", 0x09)              \
  PC_ROW_(Digit9, "9", 0x0A)              \
  PC_ROW_(Digit0, "0", 0x0B)              \
  PC_ROW_(Minus, "-", 0x0C)               \
  PC_ROW_(Equals, "=", 0x0D)              \
  PC_ROW_(Backspace, "backspace", 0x0E)   \
  PC_ROW_(Tab, "tab", 0x0F)               \
  PC_ROW_(Q, "q", 0x10)                   \
  PC_ROW_(W, "w", 0x11)                   \
  PC_ROW_(E, "e", 0x12)                   \
  PC_ROW_(R, "r", 0x13)                   \
  PC_ROW_(T, "t", 0x14)                   \
  PC_ROW_(Y, "y", 0x15)                   \
  PC_ROW_(U, "u", 0x16)                   \
  PC_ROW_(I, "i", 0x17)                   \
  PC_ROW_(O, "o", 0x18)                   \
  PC_ROW_(P, "p", 0x19)                   \
  PC_ROW_(LeftBracket, "[", 0x1A)         \
  PC_ROW_(RightBracket, "]", 0x1B)        \
  PC_ROW_(Enter, "enter", 0x1C)           \
  PC_ROW_(LCtrl, "lctrl", 0x1D)           \
  PC_ROW_(A, "a", 0x1E)                   \
  PC_ROW_(S, "s", 0x1F)                   \
  PC_ROW_(D, "d", 0x20)                   \
  PC_ROW_(F, "f", 0x21)                   \
  PC_ROW_(G, "g", 0x22)                   \
  PC_ROW_(H, "h", 0x23)                   \
  PC_ROW_(J, "j", 0x24)                   \
  PC_ROW_(K, "k", 0x25)                   \
  PC_ROW_(L, "l", 0x26)                   \
  PC_ROW_(Semicolon, ";", 0x27)           \
  PC_ROW_(Apostrophe, "'", 0x28)          \
  PC_ROW_(Backquote, "`", 0x29)           \
  PC_ROW_(LShift, "lshift", 0x2A)         \
  PC_ROW_(Backslash, "\\", 0x2B)          \
  PC_ROW_(Z, "z", 0x2C)                   \
  PC_ROW_(X, "x", 0x2D)                   \
  PC_ROW_(C, "c", 0x2E)                   \
  PC_ROW_(V, "v", 0x2F)                   \
  PC_ROW_(B, "b", 0x30)                   \
  PC_ROW_(N, "n", 0x31)                   \
  PC_ROW_(M, "m", 0x32)                   \
  PC_ROW_(Comma, ",", 0x33)               \
  PC_ROW_(Period, ".", 0x34)              \
  PC_ROW_(Slash, "/", 0x35)               \
  PC_ROW_(RShift, "rshift", 0x36)         \
  PC_ROW_(KpStar, "kp*", 0x37)            \
  PC_ROW_(LAlt, "lalt", 0x38)             \
  PC_ROW_(Space, "space", 0x39)           \
  PC_ROW_(CapsLock, "capslock", 0x3A)     \
  PC_ROW_(F1, "f1", 0x3B)                 \
  PC_ROW_(F2, "f2", 0x3C)                 \
  PC_ROW_(F3, "f3", 0x3D)                 \
  PC_ROW_(F4, "f4", 0x3E)                 \
  PC_ROW_(F5, "f5", 0x3F)                 \
  PC_ROW_(F6, "f6", 0x40)                 \
  PC_ROW_(F7, "f7", 0x41)                 \
  PC_ROW_(F8, "f8", 0x42)                 \
  PC_ROW_(F9, "f9", 0x43)                 \
  PC_ROW_(F10, "f10", 0x44)               \
  PC_ROW_(NumLock, "numlock", 0x45)       \
  PC_ROW_(ScrollLock, "scrolllock", 0x46) \
  PC_ROW_(Kp7, "kp7", 0x47)               \
  PC_ROW_(Kp8, "kp8", 0x48)               \
  PC_ROW_(Kp9, "kp9", 0x49)               \
  PC_ROW_(KpMinus, "kp-", 0x4A)           \
  PC_ROW_(Kp4, "kp4", 0x4B)               \
  PC_ROW_(Kp5, "kp5", 0x4C)               \
  PC_ROW_(Kp6, "kp6", 0x4D)               \
  PC_ROW_(KpPlus, "kp+", 0x4E)            \
  PC_ROW_(Kp1, "kp1", 0x4F)               \
  PC_ROW_(Kp2, "kp2", 0x50)               \
  PC_ROW_(Kp3, "kp3", 0x51)               \
  PC_ROW_(Kp0, "kp0", 0x52)               \
  PC_ROW_(KpPeriod, "kp.", 0x53)          \
  PC_ROW_(F11, "f11", 0x57)               \
  PC_ROW_(F12, "f12", 0x58)               \
  PC_ROW_(KpEnter, "kpenter", 0x11C)      \
  PC_ROW_(RCtrl, "rctrl", 0x11D)          \
  PC_ROW_(KpSlash, "kp/", 0x135)          \
  PC_ROW_(RAlt, "ralt", 0x138)            \
  PC_ROW_(Home, "home", 0x147)            \
  PC_ROW_(Up, "up", 0x148)                \
  PC_ROW_(PgUp, "pgup", 0x149)            \
  PC_ROW_(Left, "left", 0x14B)            \
  PC_ROW_(Right, "right", 0x14D)          \
  PC_ROW_(End, "end", 0x14F)              \
  PC_ROW_(Down, "down", 0x150)            \
  PC_ROW_(PgDn, "pgdn", 0x151)            \
  PC_ROW_(Insert, "insert", 0x152)        \
  PC_ROW_(Delete, "delete", 0x153)
