// The emulated video BIOS: the interrupt 10h services, named with the
// registers they take in vga_numbers.h.
//
//   kBiosSetMode, kBiosSetDacRegister, kBiosSetDacBlock, kBiosReadDacBlock,
//   kBiosSumToGrey   the services the library's routines call
//   AH=02h        cursor of page BH (only page 0 is kept) to row DH, column DL
//   AH=03h        DH row, DL column of the cursor; CX its shape (0607h)
//   AH=09h        AL written CX times from the cursor on, in colour BL, the
//                 cursor left where it is
//   AH=0Ah        the same; in mode 13h the colour is BL too
//   AH=0Eh        teletype: AL written at the cursor in colour BL and the
//                 cursor moved on; 07h sounds the bell (the machine's beep,
//                 machine.h: about 896 Hz for half a second, the call
//                 returning when it ends) and draws nothing, 08h moves back a
//                 column, 0Ah down a row, 0Dh to column 0; past the last
//                 column the cursor goes to the next row, and past the last
//                 row the screen scrolls up a row, the new row in colour 0
//   AX=1130h      ES:BP the 8 x 8 font (font8x8.h): BH=03h its first 128
//                 characters, BH=04h the other 128; CX 8 bytes a character,
//                 DL 24, the last text row
//
// Text in mode 13h is 40 columns by 25 rows of 8 x 8 cells. A character is
// drawn in its cell in colour BL on colour 0. In text mode the cursor is kept
// but characters are not shown (text memory is not emulated). A mode set
// puts the cursor at the top left.
//
// Like real firmware it touches the card only through its ports and display
// memory, so it behaves the same whatever shows the picture. Setting a
// graphics or text mode loads the standard 256-colour palette into the DAC.
// The grey shade of a register is min(63, (77 R + 151 G + 28 B + 128) >> 8),
// the usual 30/59/11 weighting in 8-bit fixed point, put into all three levels.
// Unknown services are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "base/default_palette.h"
#include "pc/registers.h"
#include "pc/vga_hardware.h"

namespace pc {

// The palette a mode set loads, as 256 red, green, blue triples of 6-bit levels.
using base::kDefaultPalette;

// Grey level the BIOS gives a register of levels r, g, b (each 0-63).
constexpr std::uint8_t grey_level(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  unsigned sum = (77u * r + 151u * g + 28u * b + 128u) >> 8;
  return static_cast<std::uint8_t>(sum > base::kHighestLevel ? base::kHighestLevel : sum);
}

class VideoBios {
 public:
  static constexpr int kTextColumns = 40;
  static constexpr int kTextRows = 25;

  explicit VideoBios(VgaHardware& vga) : vga_(vga) {}
  void int10(Registers& regs);

  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  void reset() { cursor_row_ = cursor_column_ = 0; }
  // What the bell character sounds; none, and it is silent.
  void set_bell(std::function<void()> bell) { bell_ = std::move(bell); }

 private:
  void set_mode(std::uint8_t al);
  void load_dac(std::uint8_t first, unsigned count, const std::uint8_t* table);
  void read_dac(std::uint8_t first, unsigned count, std::uint8_t* table);
  void sum_to_grey(std::uint8_t first, unsigned count);
  void draw_character(int row, int column, std::uint8_t c, std::uint8_t colour);
  void write_repeated(std::uint8_t c, std::uint8_t colour, unsigned count);
  void teletype(std::uint8_t c, std::uint8_t colour);
  void scroll_up();

  VgaHardware& vga_;
  std::function<void()> bell_;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
};

}  // namespace pc
