// The one table of the PC's keys: each key's name in an enumerator
// (keys.h), its name in input scripts (key_names.h) and its set-1 make
// code, with kExtendedKey (0x100) for a key sent after E0h. Both the
// enumeration and the script names are made from it, so they cannot drift
// apart.
#pragma once

// X(Enumerator, "script name", make code)
#define PC_KEY_TABLE(X)             \
  X(Esc, "esc", 0x01)               \
  X(Digit1, "1", 0x02)              \
  X(Digit2, "2", 0x03)              \
  X(Digit3, "3", 0x04)              \
  X(Digit4, "4", 0x05)              \
  X(Digit5, "5", 0x06)              \
  X(Digit6, "6", 0x07)              \
  X(Digit7, "7", 0x08)              \
  X(Digit8, "8", 0x09)              \
  X(Digit9, "9", 0x0A)              \
  X(Digit0, "0", 0x0B)              \
  X(Minus, "-", 0x0C)               \
  X(Equals, "=", 0x0D)              \
  X(Backspace, "backspace", 0x0E)   \
  X(Tab, "tab", 0x0F)               \
  X(Q, "q", 0x10)                   \
  X(W, "w", 0x11)                   \
  X(E, "e", 0x12)                   \
  X(R, "r", 0x13)                   \
  X(T, "t", 0x14)                   \
  X(Y, "y", 0x15)                   \
  X(U, "u", 0x16)                   \
  X(I, "i", 0x17)                   \
  X(O, "o", 0x18)                   \
  X(P, "p", 0x19)                   \
  X(LeftBracket, "[", 0x1A)         \
  X(RightBracket, "]", 0x1B)        \
  X(Enter, "enter", 0x1C)           \
  X(LCtrl, "lctrl", 0x1D)           \
  X(A, "a", 0x1E)                   \
  X(S, "s", 0x1F)                   \
  X(D, "d", 0x20)                   \
  X(F, "f", 0x21)                   \
  X(G, "g", 0x22)                   \
  X(H, "h", 0x23)                   \
  X(J, "j", 0x24)                   \
  X(K, "k", 0x25)                   \
  X(L, "l", 0x26)                   \
  X(Semicolon, ";", 0x27)           \
  X(Apostrophe, "'", 0x28)          \
  X(Backquote, "`", 0x29)           \
  X(LShift, "lshift", 0x2A)         \
  X(Backslash, "\\", 0x2B)          \
  X(Z, "z", 0x2C)                   \
  X(X, "x", 0x2D)                   \
  X(C, "c", 0x2E)                   \
  X(V, "v", 0x2F)                   \
  X(B, "b", 0x30)                   \
  X(N, "n", 0x31)                   \
  X(M, "m", 0x32)                   \
  X(Comma, ",", 0x33)               \
  X(Period, ".", 0x34)              \
  X(Slash, "/", 0x35)               \
  X(RShift, "rshift", 0x36)         \
  X(KpStar, "kp*", 0x37)            \
  X(LAlt, "lalt", 0x38)             \
  X(Space, "space", 0x39)           \
  X(CapsLock, "capslock", 0x3A)     \
  X(F1, "f1", 0x3B)                 \
  X(F2, "f2", 0x3C)                 \
  X(F3, "f3", 0x3D)                 \
  X(F4, "f4", 0x3E)                 \
  X(F5, "f5", 0x3F)                 \
  X(F6, "f6", 0x40)                 \
  X(F7, "f7", 0x41)                 \
  X(F8, "f8", 0x42)                 \
  X(F9, "f9", 0x43)                 \
  X(F10, "f10", 0x44)               \
  X(NumLock, "numlock", 0x45)       \
  X(ScrollLock, "scrolllock", 0x46) \
  X(Kp7, "kp7", 0x47)               \
  X(Kp8, "kp8", 0x48)               \
  X(Kp9, "kp9", 0x49)               \
  X(KpMinus, "kp-", 0x4A)           \
  X(Kp4, "kp4", 0x4B)               \
  X(Kp5, "kp5", 0x4C)               \
  X(Kp6, "kp6", 0x4D)               \
  X(KpPlus, "kp+", 0x4E)            \
  X(Kp1, "kp1", 0x4F)               \
  X(Kp2, "kp2", 0x50)               \
  X(Kp3, "kp3", 0x51)               \
  X(Kp0, "kp0", 0x52)               \
  X(KpPeriod, "kp.", 0x53)          \
  X(F11, "f11", 0x57)               \
  X(F12, "f12", 0x58)               \
  X(KpEnter, "kpenter", 0x11C)      \
  X(RCtrl, "rctrl", 0x11D)          \
  X(KpSlash, "kp/", 0x135)          \
  X(RAlt, "ralt", 0x138)            \
  X(Home, "home", 0x147)            \
  X(Up, "up", 0x148)                \
  X(PgUp, "pgup", 0x149)            \
  X(Left, "left", 0x14B)            \
  X(Right, "right", 0x14D)          \
  X(End, "end", 0x14F)              \
  X(Down, "down", 0x150)            \
  X(PgDn, "pgdn", 0x151)            \
  X(Insert, "insert", 0x152)        \
  X(Delete, "delete", 0x153)
