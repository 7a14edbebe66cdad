// Scan codes to keys, the shift state and the type-ahead buffer.
#include "pc/keyboard_bios.h"

namespace pc {
namespace {

// What each key stores in the buffer: scan code high, ASCII low. 0 where the
// combination gives no key. Combinations of the enhanced keyboard only carry
// ASCII F0h when their code is below 85h (see keyboard_bios.h).
struct KeyCodes {
  std::uint16_t normal, shift, ctrl, alt;
};

constexpr KeyCodes kMainKeys[0x59] = {
    {0, 0, 0, 0},
    {0x011B, 0x011B, 0x011B, 0x01F0},  // 01 Esc
    {0x0231, 0x0221, 0, 0x7800},       // 02 1
    {0x0332, 0x0340, 0x0300, 0x7900},  // 03 2
    {0x0433, 0x0423, 0, 0x7A00},       // 04 3
    {0x0534, 0x0524, 0, 0x7B00},       // 05 4
    {0x0635, 0x0625, 0, 0x7C00},       // 06 5
    {0x0736, 0x075E, 0x071E, 0x7D00},  // 07 6
    {0x0837, 0x0826, 0, 0x7E00},       // 08 7
    {0x0938, 0x092A, 0, 0x7F00},       // 09 8
    {0x0A39, 0x0A28, 0, 0x8000},       // 0A 9
    {0x0B30, 0x0B29, 0, 0x8100},       // 0B 0
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // 0C -
    {0x0D3D, 0x0D2B, 0, 0x8300},       // 0D =
    {0x0E08, 0x0E08, 0x0E7F, 0x0EF0},  // 0E Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // 0F Tab
    {0x1071, 0x1051, 0x1011, 0x1000},  // 10 q
    {0x1177, 0x1157, 0x1117, 0x1100},  // 11 w
    {0x1265, 0x1245, 0x1205, 0x1200},  // 12 e
    {0x1372, 0x1352, 0x1312, 0x1300},  // 13 r
    {0x1474, 0x1454, 0x1414, 0x1400},  // 14 t
    {0x1579, 0x1559, 0x1519, 0x1500},  // 15 y
    {0x1675, 0x1655, 0x1615, 0x1600},  // 16 u
    {0x1769, 0x1749, 0x1709, 0x1700},  // 17 i
    {0x186F, 0x184F, 0x180F, 0x1800},  // 18 o
    {0x1970, 0x1950, 0x1910, 0x1900},  // 19 p
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0},  // 1A [
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0},  // 1B ]
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0},  // 1C Enter
    {0, 0, 0, 0},                      // 1D Ctrl
    {0x1E61, 0x1E41, 0x1E01, 0x1E00},  // 1E a
    {0x1F73, 0x1F53, 0x1F13, 0x1F00},  // 1F s
    {0x2064, 0x2044, 0x2004, 0x2000},  // 20 d
    {0x2166, 0x2146, 0x2106, 0x2100},  // 21 f
    {0x2267, 0x2247, 0x2207, 0x2200},  // 22 g
    {0x2368, 0x2348, 0x2308, 0x2300},  // 23 h
    {0x246A, 0x244A, 0x240A, 0x2400},  // 24 j
    {0x256B, 0x254B, 0x250B, 0x2500},  // 25 k
    {0x266C, 0x264C, 0x260C, 0x2600},  // 26 l
    {0x273B, 0x273A, 0, 0x27F0},       // 27 ;
    {0x2827, 0x2822, 0, 0x28F0},       // 28 '
    {0x2960, 0x297E, 0, 0x29F0},       // 29 `
    {0, 0, 0, 0},                      // 2A left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0},  // 2B backslash
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},  // 2C z
    {0x2D78, 0x2D58, 0x2D18, 0x2D00},  // 2D x
    {0x2E63, 0x2E43, 0x2E03, 0x2E00},  // 2E c
    {0x2F76, 0x2F56, 0x2F16, 0x2F00},  // 2F v
    {0x3062, 0x3042, 0x3002, 0x3000},  // 30 b
    {0x316E, 0x314E, 0x310E, 0x3100},  // 31 n
    {0x326D, 0x324D, 0x320D, 0x3200},  // 32 m
    {0x332C, 0x333C, 0, 0x33F0},       // 33 ,
    {0x342E, 0x343E, 0, 0x34F0},       // 34 .
    {0x352F, 0x353F, 0, 0x35F0},       // 35 /
    {0, 0, 0, 0},                      // 36 right Shift
    {0x372A, 0x372A, 0x9600, 0x37F0},  // 37 keypad *
    {0, 0, 0, 0},                      // 38 Alt
    {0x3920, 0x3920, 0x3920, 0x3920},  // 39 Space
    {0, 0, 0, 0},                      // 3A Caps Lock
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // 3B F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // 3C F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // 3D F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // 3E F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // 3F F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // 40 F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // 41 F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // 42 F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // 43 F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // 44 F10
    {0, 0, 0, 0},                      // 45 Num Lock
    {0, 0, 0, 0},                      // 46 Scroll Lock
    {0x4700, 0x4737, 0x7700, 0},       // 47 keypad 7 / Home
    {0x4800, 0x4838, 0x8D00, 0},       // 48 keypad 8 / Up
    {0x4900, 0x4939, 0x8400, 0},       // 49 keypad 9 / PgUp
    {0x4A2D, 0x4A2D, 0x8E00, 0x4AF0},  // 4A keypad -
    {0x4B00, 0x4B34, 0x7300, 0},       // 4B keypad 4 / Left
    {0x4CF0, 0x4C35, 0x8F00, 0},       // 4C keypad 5
    {0x4D00, 0x4D36, 0x7400, 0},       // 4D keypad 6 / Right
    {0x4E2B, 0x4E2B, 0x9000, 0x4EF0},  // 4E keypad +
    {0x4F00, 0x4F31, 0x7500, 0},       // 4F keypad 1 / End
    {0x5000, 0x5032, 0x9100, 0},       // 50 keypad 2 / Down
    {0x5100, 0x5133, 0x7600, 0},       // 51 keypad 3 / PgDn
    {0x5200, 0x5230, 0x9200, 0},       // 52 keypad 0 / Ins
    {0x5300, 0x532E, 0x9300, 0},       // 53 keypad . / Del
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0x8500, 0x8700, 0x8900, 0x8B00},  // 57 F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // 58 F12
};

struct ExtendedCodes {
  std::uint8_t code;
  KeyCodes codes;
};

// The grey keys, after E0h.
constexpr ExtendedCodes kExtendedKeys[] = {
    {0x1C, {0xE00D, 0xE00D, 0xE00A, 0xA600}},  // keypad Enter
    {0x35, {0xE02F, 0xE02F, 0x9500, 0xA400}},  // keypad /
    {0x47, {0x47E0, 0x47E0, 0x77E0, 0x9700}},  // Home
    {0x48, {0x48E0, 0x48E0, 0x8DE0, 0x9800}},  // Up
    {0x49, {0x49E0, 0x49E0, 0x84E0, 0x9900}},  // PgUp
    {0x4B, {0x4BE0, 0x4BE0, 0x73E0, 0x9B00}},  // Left
    {0x4D, {0x4DE0, 0x4DE0, 0x74E0, 0x9D00}},  // Right
    {0x4F, {0x4FE0, 0x4FE0, 0x75E0, 0x9F00}},  // End
    {0x50, {0x50E0, 0x50E0, 0x91E0, 0xA000}},  // Down
    {0x51, {0x51E0, 0x51E0, 0x76E0, 0xA100}},  // PgDn
    {0x52, {0x52E0, 0x52E0, 0x92E0, 0xA200}},  // Insert
    {0x53, {0x53E0, 0x53E0, 0x93E0, 0xA300}},  // Delete
};

constexpr std::uint8_t kCtrl = 0x1D, kLeftShift = 0x2A, kRightShift = 0x36, kAlt = 0x38;
constexpr std::uint8_t kCapsLock = 0x3A, kNumLock = 0x45, kScrollLock = 0x46;
constexpr std::uint8_t kInsert = 0x52, kSysReq = 0x54;

bool is_letter(std::uint16_t normal) {
  std::uint8_t ascii = normal & 0xFF;
  return ascii >= 'a' && ascii <= 'z';
}

bool is_keypad_digit(std::uint8_t code) {
  return code >= 0x47 && code <= 0x53 && code != 0x4A && code != 0x4E;
}

constexpr std::uint16_t kFirstEnhancedScan = 0x85;

}  // namespace

void KeyboardBios::reset() {
  buffer_.fill(0);
  head_ = tail_ = 0;
  flags_ = 0;
  left_ctrl_ = right_ctrl_ = left_alt_ = right_alt_ = false;
  scroll_held_ = num_held_ = caps_held_ = insert_held_ = sysreq_held_ = false;
  after_prefix_ = false;
  alt_number_ = -1;
}

bool KeyboardBios::store(std::uint16_t key) {
  int next = (tail_ + 1) % kTypeAheadSlots;
  if (next == head_) return false;  // full: one slot always stays free
  buffer_[tail_] = key;
  tail_ = next;
  return true;
}

void KeyboardBios::irq1() {
  std::uint8_t byte = controller_.in(kPortKeyboardData);
  if (byte == kScanPrefixExtended) {
    after_prefix_ = true;
    return;
  }
  bool extended = after_prefix_;
  after_prefix_ = false;
  std::uint8_t code = byte & 0x7F;
  if (byte & kScanBreakBit) {
    key_released(code, extended);
  } else {
    key_pressed(code, extended);
  }
}

void KeyboardBios::key_released(std::uint8_t code, bool extended) {
  switch (code) {
    case kLeftShift:
      if (!extended) flags_ &= ~kShiftLeft;
      break;
    case kRightShift:
      if (!extended) flags_ &= ~kShiftRight;
      break;
    case kCtrl:
      (extended ? right_ctrl_ : left_ctrl_) = false;
      if (!left_ctrl_ && !right_ctrl_) flags_ &= ~kShiftCtrl;
      break;
    case kAlt:
      (extended ? right_alt_ : left_alt_) = false;
      if (!left_alt_ && !right_alt_) {
        flags_ &= ~kShiftAlt;
        // A character typed by its number on the keypad with Alt held.
        if (alt_number_ >= 0) store(static_cast<std::uint8_t>(alt_number_));
      }
      alt_number_ = -1;
      break;
    case kCapsLock:
      caps_held_ = false;
      break;
    case kNumLock:
      num_held_ = false;
      break;
    case kScrollLock:
      scroll_held_ = false;
      break;
    case kInsert:
      insert_held_ = false;
      break;
    case kSysReq:
      sysreq_held_ = false;
      break;
    default:
      break;
  }
}

void KeyboardBios::key_pressed(std::uint8_t code, bool extended) {
  // The toggles change once per press, not with every repeat.
  auto toggle = [this](bool& held, std::uint8_t bit) {
    if (!held) flags_ ^= bit;
    held = true;
  };
  switch (code) {
    case kLeftShift:
      // E0h 2Ah is a shift the keyboard makes up around grey keys, not a key.
      if (!extended) flags_ |= kShiftLeft;
      return;
    case kRightShift:
      if (!extended) flags_ |= kShiftRight;
      return;
    case kCtrl:
      (extended ? right_ctrl_ : left_ctrl_) = true;
      flags_ |= kShiftCtrl;
      return;
    case kAlt:
      if (!(flags_ & kShiftAlt)) alt_number_ = -1;
      (extended ? right_alt_ : left_alt_) = true;
      flags_ |= kShiftAlt;
      return;
    case kCapsLock:
      toggle(caps_held_, kShiftCapsLock);
      return;
    case kNumLock:
      toggle(num_held_, kShiftNumLock);
      return;
    case kScrollLock:
      toggle(scroll_held_, kShiftScrollLock);
      return;
    case kSysReq:
      sysreq_held_ = true;
      return;
    default:
      break;
  }

  const KeyCodes* codes = nullptr;
  if (extended) {
    for (const ExtendedCodes& e : kExtendedKeys) {
      if (e.code == code) codes = &e.codes;
    }
  } else if (code < sizeof kMainKeys / sizeof kMainKeys[0]) {
    codes = &kMainKeys[code];
  }
  if (codes == nullptr) return;

  if (!extended && (flags_ & kShiftAlt) && !(flags_ & kShiftCtrl) && is_keypad_digit(code)) {
    const int digit = (codes->shift & 0xFF) - '0';
    if (digit >= 0 && digit <= 9) {
      alt_number_ = ((alt_number_ < 0 ? 0 : alt_number_) * 10 + digit) % 1000;
      return;
    }
  }
  const bool shifted = flags_ & (kShiftLeft | kShiftRight);
  std::uint16_t key;
  if (flags_ & kShiftAlt) {
    key = codes->alt;
  } else if (flags_ & kShiftCtrl) {
    key = codes->ctrl;
  } else {
    bool use_shift = shifted;
    if (!extended && is_letter(codes->normal) && (flags_ & kShiftCapsLock)) use_shift = !use_shift;
    if (!extended && is_keypad_digit(code) && (flags_ & kShiftNumLock)) use_shift = !use_shift;
    key = use_shift ? codes->shift : codes->normal;
  }
  if (key == 0) return;
  // Insert toggles when it is the Insert key, not keypad 0 giving a digit.
  if (code == kInsert && (key & 0xFF) != '0') toggle(insert_held_, kShiftInsert);
  store(key);
}

bool KeyboardBios::peek_enhanced(std::uint16_t& key) const {
  if (head_ == tail_) return false;
  key = buffer_[head_];
  if ((key & 0xFF) == 0xF0 && (key >> 8) != 0) key &= 0xFF00;
  return true;
}

bool KeyboardBios::peek_standard(std::uint16_t& key) {
  while (head_ != tail_) {
    std::uint16_t k = buffer_[head_];
    std::uint8_t scan = k >> 8, ascii = k & 0xFF;
    if (scan == 0xE0) {
      // Keypad Enter and /: their twins on the main keyboard.
      key = word_of(ascii == '/' ? 0x35 : 0x1C, ascii);
      return true;
    }
    if (scan >= kFirstEnhancedScan || (ascii == 0xF0 && scan != 0)) {
      take();
      continue;
    }
    key = ascii == 0xE0 && scan != 0 ? static_cast<std::uint16_t>(k & 0xFF00) : k;
    return true;
  }
  return false;
}

std::uint8_t KeyboardBios::held_flags() const {
  std::uint8_t f = 0;
  if (left_ctrl_) f |= 0x01;
  if (left_alt_) f |= 0x02;
  if (right_ctrl_) f |= 0x04;
  if (right_alt_) f |= 0x08;
  if (scroll_held_) f |= 0x10;
  if (num_held_) f |= 0x20;
  if (caps_held_) f |= 0x40;
  if (sysreq_held_) f |= 0x80;
  return f;
}

void KeyboardBios::int16(Registers& regs) {
  std::uint16_t key = 0;
  switch (regs.ah()) {
    case 0x00:
    case 0x10: {
      const bool enhanced = regs.ah() == 0x10;
      while (!(enhanced ? peek_enhanced(key) : peek_standard(key))) {
        if (wait_ == nullptr) return;  // nothing can arrive: AX is left as it was
        wait_->wait_for_input();
      }
      take();
      regs.ax = key;
      break;
    }
    case 0x01:
    case 0x11: {
      if (wait_) wait_->input_polled();
      const bool found = regs.ah() == 0x11 ? peek_enhanced(key) : peek_standard(key);
      regs.zf = !found;
      if (found) regs.ax = key;
      break;
    }
    case 0x02:
      regs.ax = word_of(regs.ah(), flags_);
      break;
    case 0x05:
      regs.ax = word_of(regs.ah(), store(regs.cx) ? 0 : 1);
      break;
    case 0x12:
      regs.ax = word_of(held_flags(), flags_);
      break;
    default:
      break;
  }
}

}  // namespace pc
