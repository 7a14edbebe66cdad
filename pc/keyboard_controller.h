// The keyboard and its controller as the processor sees them through ports
// 60h and 64h.
//
// Keys are named by their set-1 make codes; the keys of the enhanced
// keyboard that send an E0h prefix first (the grey arrows and editing keys,
// right Ctrl and Alt, keypad Enter and /) carry kExtendedKey as well. Pressing
// a key sends its make code, releasing it the make code with bit 7 set, both
// after E0h for an extended key. A key held down repeats its make code, as a
// keyboard's typematic does: first after kTypematicDelayFrames, then every
// kTypematicRateFrames (half a second, then about 12 a second at 70 frames a
// second). Time for the keyboard is the retrace count, so repeats come at the
// same moments in every run.
//
// The bytes wait in the keyboard until the controller's output buffer is
// empty; one then moves into it, sets bit 0 of the status port and raises
// IRQ 1. Reading port 60h takes the byte out of the buffer, but the port keeps
// answering with the last byte received, which is how a program can poll the
// port for the state of a key as games did. Nothing is dropped: the keyboard
// holds however many bytes arrive in one frame.
//
// The controller also keeps which keys are down, read from each byte as it
// enters the output buffer: a make code marks its key held, a break code
// lets it go, and an E0h prefix makes the code after it a grey key's. So
// the table follows the bytes the program is given, whoever reads them.
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>

namespace pc {

inline constexpr std::uint16_t kPortKeyboardData = 0x60;
inline constexpr std::uint16_t kPortKeyboardStatus = 0x64;
inline constexpr std::uint8_t kKeyboardOutputFull = 0x01;
// Status bits a controller reports while idle: self-test passed, keyboard
// not inhibited.
inline constexpr std::uint8_t kKeyboardStatusIdle = 0x14;

inline constexpr std::uint8_t kScanPrefixExtended = 0xE0;
inline constexpr std::uint8_t kScanBreakBit = 0x80;
inline constexpr std::uint16_t kExtendedKey = 0x100;

using Key = std::uint16_t;  // make code, | kExtendedKey for an E0h key

class KeyboardController {
 public:
  static constexpr int kTypematicDelayFrames = 35;
  static constexpr int kTypematicRateFrames = 6;

  // The keyboard side.
  void key_down(Key key);
  void key_up(Key key);
  // One frame has passed: a held key may repeat.
  void frame();

  // Moves the next waiting byte into an empty output buffer. True when it
  // did, which raises IRQ 1.
  bool deliver_next();
  bool output_full() const { return output_full_; }
  // Whether the key's make code has entered the output buffer and its
  // break code not yet.
  bool held(Key key) const { return held_[held_index(key)]; }

  std::uint8_t in(std::uint16_t port);
  void reset();

 private:
  void send(Key key, bool released);
  void note_held(std::uint8_t byte);
  static std::size_t held_index(Key key) {
    return (key & 0x7F) | ((key & kExtendedKey) ? 0x80 : 0);
  }

  std::deque<std::uint8_t> waiting_;
  std::uint8_t output_ = 0;
  bool output_full_ = false;
  Key repeating_ = 0;  // the last key pressed, while it is held
  int held_frames_ = 0;
  std::bitset<256> held_;  // by held_index
  bool after_prefix_ = false;
};

}  // namespace pc
