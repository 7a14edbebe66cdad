// The keyboard BIOS: the IRQ 1 handler (interrupt 09h) that turns scan codes
// into keys and shift states, and the interrupt 16h services.
//
//   AH=00h  wait for a key, take it from the buffer: AH scan code, AL ASCII
//   AH=01h  check for a key: ZF set when there is none, else AX as 00h
//           gives it, left in the buffer
//   AH=02h  AL = shift flags (bit 0 right Shift, 1 left Shift, 2 Ctrl,
//           3 Alt, 4 Scroll Lock on, 5 Num Lock on, 6 Caps Lock on, 7 Insert)
//   AH=05h  put CX into the buffer as a key: AL 0, or 1 when it is full
//   AH=10h, 11h  as 00h, 01h, for the enhanced keyboard
//   AH=12h  AL as 02h; AH bit 0 left Ctrl, 1 left Alt, 2 right Ctrl, 3 right
//           Alt, 4 Scroll Lock, 5 Num Lock, 6 Caps Lock, 7 SysRq held down
//
// As a real BIOS does, the handler stores each key as the enhanced services
// return it, and 00h/01h translate on the way out: the grey keys' ASCII E0h
// becomes 00h, keypad Enter and / get the scan codes of their main-keyboard
// twins, and keys the 84-key keyboard never had (F11, F12, and combinations
// such as Ctrl-Up or Alt-Backspace) are taken out of the buffer and skipped.
// Those combinations are stored with ASCII F0h (10h gives 00h) when their
// code is below 85h. The type-ahead buffer is 16 words with a head and a
// tail, so it holds 15 keys; a key that arrives when it is full is lost.
// Caps Lock, Num Lock, Scroll Lock and Insert toggle once per press, however
// long the key is held. Keypad digits typed while Alt is held make one
// character of that number (modulo 256), stored with scan code 0 when Alt is
// let go.
#pragma once

#include <array>
#include <cstdint>

#include "pc/input_wait.h"
#include "pc/keyboard_controller.h"
#include "pc/registers.h"

namespace pc {

inline constexpr std::uint8_t kShiftRight = 0x01;
inline constexpr std::uint8_t kShiftLeft = 0x02;
inline constexpr std::uint8_t kShiftCtrl = 0x04;
inline constexpr std::uint8_t kShiftAlt = 0x08;
inline constexpr std::uint8_t kShiftScrollLock = 0x10;
inline constexpr std::uint8_t kShiftNumLock = 0x20;
inline constexpr std::uint8_t kShiftCapsLock = 0x40;
inline constexpr std::uint8_t kShiftInsert = 0x80;

inline constexpr int kTypeAheadSlots = 16;

class KeyboardBios {
 public:
  explicit KeyboardBios(KeyboardController& controller) : controller_(controller) {}
  void set_input_wait(InputWait* wait) { wait_ = wait; }

  // Interrupt 09h: reads port 60h once.
  void irq1();
  void int16(Registers& regs);

  std::uint8_t shift_flags() const { return flags_; }
  // Keys waiting in the buffer.
  int keys_waiting() const { return (tail_ - head_ + kTypeAheadSlots) % kTypeAheadSlots; }

  void reset();

 private:
  void key_pressed(std::uint8_t code, bool extended);
  void key_released(std::uint8_t code, bool extended);
  bool store(std::uint16_t key);
  // The first key as the 84-key services see it, skipping (and taking out)
  // the keys they do not know; false when none is left.
  bool peek_standard(std::uint16_t& key);
  bool peek_enhanced(std::uint16_t& key) const;
  void take() { head_ = (head_ + 1) % kTypeAheadSlots; }
  std::uint8_t held_flags() const;

  KeyboardController& controller_;
  InputWait* wait_ = nullptr;
  std::array<std::uint16_t, kTypeAheadSlots> buffer_{};
  int head_ = 0;
  int tail_ = 0;
  std::uint8_t flags_ = 0;
  // Which of each pair is down, and which toggle keys are held.
  bool left_ctrl_ = false, right_ctrl_ = false, left_alt_ = false, right_alt_ = false;
  bool scroll_held_ = false, num_held_ = false, caps_held_ = false, insert_held_ = false;
  bool sysreq_held_ = false;
  bool after_prefix_ = false;
  int alt_number_ = -1;  // the keypad digits typed with Alt held, if any
};

}  // namespace pc
