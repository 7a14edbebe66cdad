// The emulated video BIOS: the interrupt 10h services the library calls,
// named with the registers they take in vga_numbers.h (kBiosSetMode,
// kBiosSetDacRegister, kBiosSetDacBlock, kBiosReadDacBlock, kBiosSumToGrey).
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

#include "pc/vga_hardware.h"

namespace pc {

// The registers of an INT 10h call. ES:DX, which names a table in memory for
// the block services, is carried as a host pointer.
struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint8_t* es_dx = nullptr;

  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
  std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
  std::uint8_t cl() const { return static_cast<std::uint8_t>(cx); }
  std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
};

// The palette a mode set loads, as 256 red, green, blue triples of 6-bit levels.
extern const std::array<std::uint8_t, kDacBytes> kDefaultPalette;

// Grey level the BIOS gives a register of levels r, g, b (each 0-63).
constexpr std::uint8_t grey_level(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  unsigned sum = (77u * r + 151u * g + 28u * b + 128u) >> 8;
  return static_cast<std::uint8_t>(sum > base::kHighestLevel ? base::kHighestLevel : sum);
}

class VideoBios {
 public:
  explicit VideoBios(VgaHardware& vga) : vga_(vga) {}
  void int10(Registers& regs);

 private:
  void set_mode(std::uint8_t al);
  void load_dac(std::uint8_t first, unsigned count, const std::uint8_t* table);
  void read_dac(std::uint8_t first, unsigned count, std::uint8_t* table);
  void sum_to_grey(std::uint8_t first, unsigned count);

  VgaHardware& vga_;
};

}  // namespace pc
