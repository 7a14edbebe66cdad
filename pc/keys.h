// Keys by name and by state, and the request to quit, for programs that
// would rather not install a keyboard handler of their own.
//
// KeyCode names every key an input script can (key_table.h); its value is
// the key's set-1 make code, with kExtendedKey for the grey keys sent after
// E0h, so KeyCode::Up is 0x148 and static_cast<Key> gives the machine's Key.
//
// Held keys. The keyboard controller keeps a table of the keys down, from
// the make and break codes as each byte enters its output buffer (an E0h
// prefix marks the next code as a grey key's), whoever then reads the byte:
// the BIOS still fills its type-ahead buffer as ever, and a handler of the
// program's own still sees every byte. key_held(KeyCode::Left) is true from
// the Left key's make code to its break code. While interrupts are off a
// byte waits in the controller until it is read, and so does the table.
// Asking is taking input, as polling port 60h is: the emulated time moves a
// little with each call, and headless a program that asks after its input
// has ended is given kPollingGraceFrames more (machine.h).
//
// The era's console calls. key_pressed() is true when a key waits in the
// BIOS buffer (interrupt 16h, AH=11h), read_key() takes the next one,
// waiting for it as AH=10h does (and ending the run as that call does when
// no input can come any more, machine.h). A KeyPress holds what AH=10h gives:
// the ASCII code (0 for a function key, E0h for a grey key) and the scan code.
//
// The quit request. Closing the window, pressing the page's Stop, or an
// input script's `quit` line asks the program to end: quit_requested() is
// true from then on, and an Esc press and release go through the keyboard
// controller at once, for a program that only reads keys. The program then
// has kQuitGraceFrames frames (two seconds of a 70 Hz retrace; after a window
// has closed the retrace runs on virtual time) to end by itself, returning
// from main with whatever status it likes, its cleanup done. A program still
// running then ends as closing the window always did: RunEnded with
// RunEndReason::window_closed (status kWindowClosedStatus, 130), after the
// end-of-run screenshot, thrown from the call that began that frame, or from
// a wait for a key that can no longer come.
//
// The free functions work on the default machine (machine.h); Machine has
// the same calls for a machine of one's own.
#pragma once

#include <cstdint>

#include "pc/key_table.h"
#include "pc/keyboard_controller.h"

namespace pc {

enum class KeyCode : Key {
#define PC_KEY_ENUMERATOR(id, name, code) id = code,
  PC_KEY_TABLE(PC_KEY_ENUMERATOR)
#undef PC_KEY_ENUMERATOR
};

// Frames a program has after a quit request before the run is ended.
inline constexpr std::uint64_t kQuitGraceFrames = 140;

struct KeyPress {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
};

bool key_held(KeyCode key);
bool key_pressed();
KeyPress read_key();
bool quit_requested();

}  // namespace pc
