// Interrupt 10h services over the emulated card's ports.
#include "pc/video_bios.h"

#include <cstring>

namespace pc {

void VideoBios::int10(Registers& regs) {
  if (regs.ah() == kBiosSetMode) {
    set_mode(regs.al());
    return;
  }
  switch (regs.ax) {
    case kBiosSetDacRegister: {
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
  const auto mode = static_cast<std::uint8_t>(al & ~kBiosModeKeepMemory);
  for (const ModeSetting& m : kModes) {
    if (m.mode != mode) continue;
    // The sequencer is held in reset while the card is reprogrammed.
    vga_.out(kPortSequencerIndex, kSeqReset);
    vga_.out(kPortSequencerData, kSeqHeld);
    vga_.out(kPortGraphicsIndex, kGcGraphicsMode);
    vga_.out(kPortGraphicsData, m.graphics_mode);
    vga_.out(kPortGraphicsIndex, kGcMiscellaneous);
    vga_.out(kPortGraphicsData, m.miscellaneous);
    vga_.out(kPortSequencerIndex, kSeqReset);
    vga_.out(kPortSequencerData, kSeqRunning);
    // Bit 7 of AL asks to keep display memory as it is.
    if (mode == kMode320x200x256 && !(al & kBiosModeKeepMemory)) {
      std::memset(vga_.display_memory(), 0, kDisplayMemorySize);
    }
    load_dac(0, kDacRegisters, kDefaultPalette.data());
    return;
  }
}

void VideoBios::load_dac(std::uint8_t first, unsigned count, const std::uint8_t* table) {
  vga_.out(kPortDacWriteIndex, first);
  vga_.out_string(kPortDacData, table, 3u * count);
}

void VideoBios::read_dac(std::uint8_t first, unsigned count, std::uint8_t* table) {
  vga_.out(kPortDacReadIndex, first);
  for (unsigned i = 0; i < 3u * count; ++i) table[i] = vga_.in(kPortDacData);
}

void VideoBios::sum_to_grey(std::uint8_t first, unsigned count) {
  std::uint8_t reg = first;
  for (unsigned i = 0; i < count; ++i, ++reg) {
    vga_.out(kPortDacReadIndex, reg);
    std::uint8_t r = vga_.in(kPortDacData);
    std::uint8_t g = vga_.in(kPortDacData);
    std::uint8_t b = vga_.in(kPortDacData);
    std::uint8_t grey = grey_level(r, g, b);
    vga_.out(kPortDacWriteIndex, reg);
    vga_.out(kPortDacData, grey);
    vga_.out(kPortDacData, grey);
    vga_.out(kPortDacData, grey);
  }
}

}  // namespace pc
