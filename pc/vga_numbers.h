// The numbers by which programs and firmware talk to the VGA: its I/O ports
// and the register values behind them, the video modes, and the interrupt
// 10h services of its BIOS with the register values they take. The card, the
// BIOS, the library, the tools and the tests all name them from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/mode13h.h"

namespace pc {

// ------------------------------------------------------------------- ports

inline constexpr std::uint16_t kPortSequencerIndex = 0x3C4;
inline constexpr std::uint16_t kPortSequencerData = 0x3C5;
inline constexpr std::uint16_t kPortDacReadIndex = 0x3C7;
inline constexpr std::uint16_t kPortDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kPortDacData = 0x3C9;
inline constexpr std::uint16_t kPortGraphicsIndex = 0x3CE;
inline constexpr std::uint16_t kPortGraphicsData = 0x3CF;
inline constexpr std::uint16_t kPortInputStatus1 = 0x3DA;
// Input status register 1: set while the beam is in vertical retrace.
inline constexpr std::uint8_t kStatusVerticalRetrace = 0x08;

// Graphics controller registers (index at 3CEh, data at 3CFh) and the bits
// of them that tell graphics from text.
inline constexpr std::uint8_t kGcGraphicsMode = 0x05;
inline constexpr std::uint8_t kGcMiscellaneous = 0x06;
inline constexpr std::uint8_t kGcRegisterCount = 9;
inline constexpr std::uint8_t kGcModeOddEven = 0x10;
inline constexpr std::uint8_t kGcModeShift256 = 0x40;
inline constexpr std::uint8_t kGcMiscGraphics = 0x01;
inline constexpr std::uint8_t kGcMiscChainOddEven = 0x02;
inline constexpr std::uint8_t kGcMiscMapA0000 = 0x04;  // 64 KB at segment A000h
inline constexpr std::uint8_t kGcMiscMapB8000 = 0x0C;  // 32 KB at segment B800h

// Sequencer register 0: while bit 1 is clear the sequencer is held in
// synchronous reset, as firmware holds it while it reprograms the card.
inline constexpr std::uint8_t kSeqReset = 0x00;
inline constexpr std::uint8_t kSeqRunning = 0x03;
inline constexpr std::uint8_t kSeqHeld = 0x01;
inline constexpr std::uint8_t kSeqSynchronousRun = 0x02;

// ------------------------------------------------------------------- modes

inline constexpr std::uint8_t kModeText80x25 = 0x03;
inline constexpr std::uint8_t kMode320x200x256 = 0x13;

// --------------------------------------------------- memory and the DAC

inline constexpr std::size_t kDisplayMemorySize = 65536;
inline constexpr int kScreenWidth = base::kScreenWidth;
inline constexpr int kScreenHeight = base::kScreenHeight;
inline constexpr std::size_t kScreenBytes = base::kScreenBytes;
inline constexpr unsigned kDacRegisters = base::kPaletteEntries;
inline constexpr std::size_t kDacBytes = base::kPaletteBytes;
inline constexpr std::uint8_t kDacLevelMask = base::kLevelMask;

// ------------------------------------------------ interrupt 10h services

// AH=00h: set video mode AL. Bit 7 of AL set keeps display memory as it is.
inline constexpr std::uint8_t kBiosSetMode = 0x00;
inline constexpr std::uint8_t kBiosModeKeepMemory = 0x80;
// AX=1010h: set DAC register BX to DH (red), CH (green), CL (blue).
inline constexpr std::uint16_t kBiosSetDacRegister = 0x1010;
// AX=1012h: set CX DAC registers from BX on, from the table at ES:DX.
inline constexpr std::uint16_t kBiosSetDacBlock = 0x1012;
// AX=1017h: read CX DAC registers from BX on into the table at ES:DX.
inline constexpr std::uint16_t kBiosReadDacBlock = 0x1017;
// AX=101Bh: sum CX DAC registers from BX on to grey shades.
inline constexpr std::uint16_t kBiosSumToGrey = 0x101B;

// Text in graphics modes (video_bios.h). AH=02h: cursor to row DH, column
// DL; AH=03h: where it is (and its shape in CX); AH=09h, 0Ah: write AL CX
// times in colour BL; AH=0Eh: teletype AL in colour BL.
inline constexpr std::uint8_t kBiosSetCursor = 0x02;
inline constexpr std::uint8_t kBiosGetCursor = 0x03;
inline constexpr std::uint8_t kBiosWriteCharacterAttribute = 0x09;
inline constexpr std::uint8_t kBiosWriteCharacter = 0x0A;
inline constexpr std::uint8_t kBiosTeletype = 0x0E;
inline constexpr std::uint16_t kCursorShape = 0x0607;
// AX=1130h: ES:BP a font; BH=03h the 8 x 8 characters 00h-7Fh, 04h 80h-FFh.
inline constexpr std::uint16_t kBiosFontInformation = 0x1130;
inline constexpr std::uint8_t kBiosFont8x8Low = 0x03;
inline constexpr std::uint8_t kBiosFont8x8High = 0x04;

// AX for an AH=00h mode set of `mode`.
constexpr std::uint16_t set_mode_ax(std::uint8_t mode) {
  return static_cast<std::uint16_t>(kBiosSetMode << 8 | mode);
}

}  // namespace pc
