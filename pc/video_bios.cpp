// Interrupt 10h services over the emulated card's ports.
#include "pc/video_bios.h"

#include <cstring>

#include "pc/font8x8.h"

namespace pc {

// Dispatches in two steps. Services told apart by AH alone return from the first switch; what is
// left is matched on the whole of AX, because the DAC services share AH=10h and differ only in AL.
// A value neither switch knows leaves the registers as they were.
void VideoBios::int10(Registers& regs) {
  switch (regs.ah()) {
    case kBiosSetMode:
      set_mode(regs.al());
      return;
    case kBiosSetCursor:
      if (regs.bh() == 0) {
        // Stored unchecked, so the position may lie off the 40 x 25 grid; draw_character draws
        // nothing there.
        cursor_row_ = regs.dh();
        cursor_column_ = regs.dl();
      }
      return;
    case kBiosGetCursor:
      regs.dx = word_of(static_cast<std::uint8_t>(cursor_row_),
                        static_cast<std::uint8_t>(cursor_column_));
      regs.cx = kCursorShape;
      return;
    case kBiosWriteCharacterAttribute:
    case kBiosWriteCharacter:
      write_repeated(regs.al(), regs.bl(), regs.cx);
      return;
    case kBiosTeletype:
      teletype(regs.al(), regs.bl());
      return;
    default:
      break;
  }
  switch (regs.ax) {
    case kBiosSetDacRegister: {
      // One index write, then red, green and blue in that order, as the DAC expects. Only the low
      // byte of BX counts: 0105h addresses register 5.
      vga_.out(kPortDacWriteIndex, static_cast<std::uint8_t>(regs.bx));
      vga_.out(kPortDacData, regs.dh());
      vga_.out(kPortDacData, regs.ch());
      vga_.out(kPortDacData, regs.cl());
      break;
    }
    case kBiosSetDacBlock:
      if (regs.es_dx) load_dac(static_cast<std::uint8_t>(regs.bx), regs.cx, regs.es_dx);
      break;
    case kBiosReadDacBlock:
      if (regs.es_dx) read_dac(static_cast<std::uint8_t>(regs.bx), regs.cx, regs.es_dx);
      break;
    case kBiosSumToGrey:
      sum_to_grey(static_cast<std::uint8_t>(regs.bx), regs.cx);
      break;
    case kBiosFontInformation:
      if (regs.bh() == kBiosFont8x8Low || regs.bh() == kBiosFont8x8High) {
        regs.es_bp = kFont8x8.data() + (regs.bh() == kBiosFont8x8High ? kFontBytes / 2 : 0);
        regs.cx = kGlyphSize;
        // DH goes back unchanged; only DL takes the last row, 25 - 1 = 24.
        regs.dx = word_of(regs.dh(), kTextRows - 1);
      }
      break;
    default:
      break;
  }
}

void VideoBios::set_mode(std::uint8_t al) {
  struct ModeSetting {
    std::uint8_t mode, graphics_mode, miscellaneous;
  };
  // Graphics controller values: 256-colour shifting and graphics at A0000h
  // for 13h; odd/even text at B8000h for 03h.
  static constexpr ModeSetting kModes[] = {
      {kMode320x200x256, kGcModeShift256, kGcMiscMapA0000 | kGcMiscGraphics},
      {kModeText80x25, kGcModeOddEven, kGcMiscMapB8000 | kGcMiscChainOddEven},
  };
  // 93h and 13h both give mode 13h here; bit 7 matters again only at the clearing below. A mode
  // missing from kModes leaves the card, palette and cursor untouched.
  const auto mode = static_cast<std::uint8_t>(al & ~kBiosModeKeepMemory);
  for (const ModeSetting& m : kModes) {
    if (m.mode != mode) continue;
    // The sequencer is held in reset while the card is reprogrammed.
    vga_.out(kPortSequencerIndex, kSeqReset);
    // Entering reset is also what tells a plugged-in display that a mode set begins, so it comes
    // before the registers change.
    vga_.out(kPortSequencerData, kSeqHeld);
    vga_.out(kPortGraphicsIndex, kGcGraphicsMode);
    vga_.out(kPortGraphicsData, m.graphics_mode);
    vga_.out(kPortGraphicsIndex, kGcMiscellaneous);
    vga_.out(kPortGraphicsData, m.miscellaneous);
    vga_.out(kPortSequencerIndex, kSeqReset);
    vga_.out(kPortSequencerData, kSeqRunning);
    // Bit 7 of AL asks to keep display memory as it is.
    if (mode == kMode320x200x256 && !(al & kBiosModeKeepMemory)) {
      // Clears all 65,536 bytes, not just the 64,000 on screen.
      std::memset(vga_.display_memory(), 0, kDisplayMemorySize);
    }
    // Runs even when memory is kept, so a program's own palette must be loaded after the mode set.
    load_dac(0, kDacRegisters, kDefaultPalette.data());
    cursor_row_ = cursor_column_ = 0;
    return;
  }
}

void VideoBios::load_dac(std::uint8_t first, unsigned count, const std::uint8_t* table) {
  vga_.out(kPortDacWriteIndex, first);
  // The count is in registers of three bytes each, so 256 registers send 768 bytes and the table
  // must hold that many.
  vga_.out_string(kPortDacData, table, 3u * count);
}

void VideoBios::read_dac(std::uint8_t first, unsigned count, std::uint8_t* table) {
  vga_.out(kPortDacReadIndex, first);
  for (unsigned i = 0; i < 3u * count; ++i) table[i] = vga_.in(kPortDacData);
}

void VideoBios::sum_to_grey(std::uint8_t first, unsigned count) {
  // Eight bits wide, so the register after 255 is 0.
  std::uint8_t reg = first;
  for (unsigned i = 0; i < count; ++i, ++reg) {
    vga_.out(kPortDacReadIndex, reg);
    std::uint8_t r = vga_.in(kPortDacData);
    std::uint8_t g = vga_.in(kPortDacData);
    std::uint8_t b = vga_.in(kPortDacData);
    // All three levels are read before any is overwritten. Pure red (63, 0, 0) gives (4851 + 128)
    // >> 8 = 19.
    std::uint8_t grey = grey_level(r, g, b);
    vga_.out(kPortDacWriteIndex, reg);
    vga_.out(kPortDacData, grey);
    vga_.out(kPortDacData, grey);
    vga_.out(kPortDacData, grey);
  }
}

void VideoBios::draw_character(int row, int column, std::uint8_t c, std::uint8_t colour) {
  if (vga_.mode() != kMode320x200x256) return;
  if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) return;
  const std::uint8_t* glyph = kFont8x8.data() + c * kGlyphSize;
  // Row 2, column 5 starts at 2 * 8 * 320 + 5 * 8 = 5160.
  std::uint8_t* cell =
      vga_.display_memory() + (row * kGlyphSize) * kScreenWidth + column * kGlyphSize;
  for (int y = 0; y < kGlyphSize; ++y, cell += kScreenWidth) {
    const unsigned bits = glyph[y];
    // Bit 7 is the leftmost pixel: 81h colours x = 0 and x = 7. Clear bits write 0, so the cell's
    // old contents vanish.
    for (int x = 0; x < kGlyphSize; ++x) cell[x] = (bits << x) & 0x80 ? colour : 0;
  }
}

void VideoBios::write_repeated(std::uint8_t c, std::uint8_t colour, unsigned count) {
  // Working on copies leaves the cursor where it was. Output stops after the last row instead of
  // scrolling.
  int row = cursor_row_, column = cursor_column_;
  for (unsigned i = 0; i < count && row < kTextRows; ++i) {
    draw_character(row, column, c, colour);
    if (++column == kTextColumns) column = 0, ++row;
  }
}

void VideoBios::scroll_up() {
  if (vga_.mode() != kMode320x200x256) return;
  constexpr std::size_t kRowBytes = kGlyphSize * kScreenWidth;
  std::uint8_t* screen = vga_.display_memory();
  // Moves 64,000 - 2,560 = 61,440 bytes up one text row; the ranges overlap, hence memmove.
  std::memmove(screen, screen + kRowBytes, kScreenBytes - kRowBytes);
  std::memset(screen + kScreenBytes - kRowBytes, 0, kRowBytes);
}

void VideoBios::teletype(std::uint8_t c, std::uint8_t colour) {
  switch (c) {
    case 0x07:
      if (bell_) bell_();
      return;
    case 0x08:
      // Moves only within the row and erases nothing.
      if (cursor_column_ > 0) --cursor_column_;
      return;
    case 0x0D:
      cursor_column_ = 0;
      return;
    case 0x0A:
      // Keeps the column and shares the row step below with a full line.
      break;
    default:
      draw_character(cursor_row_, cursor_column_, c, colour);
      // Wraps as soon as column 39 is drawn, not when the next character arrives.
      if (++cursor_column_ < kTextColumns) return;
      cursor_column_ = 0;
      break;
  }
  // To the next row, scrolling at the bottom.
  if (++cursor_row_ >= kTextRows) {
    cursor_row_ = kTextRows - 1;
    scroll_up();
  }
}

}  // namespace pc
