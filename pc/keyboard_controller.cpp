// Scan codes from the keyboard through the controller's output buffer.
#include "pc/keyboard_controller.h"

namespace pc {

void KeyboardController::send(Key key, bool released) {
  if (key & kExtendedKey) waiting_.push_back(kScanPrefixExtended);
  auto code = static_cast<std::uint8_t>(key & 0x7F);
  // Releasing Up (0x148) queues E0h, then 0x48 | 0x80 = C8h.
  waiting_.push_back(released ? static_cast<std::uint8_t>(code | kScanBreakBit) : code);
}

void KeyboardController::key_down(Key key) {
  send(key, false);
  // The newest key takes over the repeat; one pressed earlier stops repeating even while still
  // down.
  repeating_ = key;
  held_frames_ = 0;
}

void KeyboardController::key_up(Key key) {
  send(key, true);
  if (key == repeating_) repeating_ = 0;
}

void KeyboardController::frame() {
  if (repeating_ == 0) return;
  ++held_frames_;
  int after = held_frames_ - kTypematicDelayFrames;
  // With a delay of 35 and a rate of 6, repeats fall on held frames 35, 41, 47. The sign test
  // matters: at frame 29 the remainder of -6 is also 0.
  if (after >= 0 && after % kTypematicRateFrames == 0) send(repeating_, false);
}

bool KeyboardController::deliver_next() {
  // A full buffer refuses the next byte, so an unread one is not overwritten.
  if (output_full_ || waiting_.empty()) return false;
  output_ = waiting_.front();
  waiting_.pop_front();
  output_full_ = true;
  note_held(output_);
  return true;
}

void KeyboardController::note_held(std::uint8_t byte) {
  if (byte == kScanPrefixExtended) {
    after_prefix_ = true;
    return;
  }
  Key key = byte & 0x7F;
  if (after_prefix_) key |= kExtendedKey;
  // Prefix and code arrive in separate calls; the flag links them and covers one code only.
  after_prefix_ = false;
  held_[held_index(key)] = (byte & kScanBreakBit) == 0;
}

std::uint8_t KeyboardController::in(std::uint16_t port) {
  if (port == kPortKeyboardData) {
    output_full_ = false;
    return output_;
  }
  if (port == kPortKeyboardStatus) {
    return static_cast<std::uint8_t>(kKeyboardStatusIdle |
                                     (output_full_ ? kKeyboardOutputFull : 0));
  }
  return 0xFF;
}

void KeyboardController::reset() {
  waiting_.clear();
  output_ = 0;
  output_full_ = false;
  repeating_ = 0;
  held_frames_ = 0;
  held_.reset();
  // Left set, this would turn the first key after the reset into an extended one.
  after_prefix_ = false;
}

}  // namespace pc
