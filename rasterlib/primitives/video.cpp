// Video mode, whole-screen copies and the DAC.
#include <cstdint>
#include <cstring>

#include "pc/vga_numbers.h"
#include "rasterlib/adapter.h"
#include "rasterlib/rasterlib.h"

namespace rasterlib {
namespace {

void set_video_mode(std::uint8_t mode) {
  pc::Registers regs;
  regs.ax = pc::set_mode_ax(mode);  // bit 7 clear, so memory is cleared
  adapter::video_bios(regs);
}

// A frame buffer may itself lie in display memory, overlapping the screen;
// only then does the copy need memmove's care.
void copy_frame(std::uint8_t* dst, const std::uint8_t* src) {
  const auto d = reinterpret_cast<std::uintptr_t>(dst);
  const auto s = reinterpret_cast<std::uintptr_t>(src);
  if (s < d + kFrameBytes && d < s + kFrameBytes) {
    std::memmove(dst, src, kFrameBytes);
  } else {
    std::memcpy(dst, src, kFrameBytes);
  }
}

}  // namespace

void on() {
  set_video_mode(pc::kMode320x200x256);
}

void off() {
  set_video_mode(pc::kModeText80x25);
}

void blit_to(std::uint8_t* fb) {
  copy_frame(fb, adapter::screen());
}

void blit_from(const std::uint8_t* fb) {
  copy_frame(adapter::screen(), fb);
}

void wait_retrace() {
  while (adapter::in(pc::kPortInputStatus1)&pc::kStatusVerticalRetrace) {
  }
  while (!(adapter::in(pc::kPortInputStatus1)&pc::kStatusVerticalRetrace)) {
  }
}

void rgb(std::int16_t index, std::int16_t red, std::int16_t green, std::int16_t blue) {
  pc::Registers regs;
  regs.ax = pc::kBiosSetDacRegister;
  regs.bx = static_cast<std::uint8_t>(index);
  regs.dx = static_cast<std::uint16_t>(static_cast<std::uint8_t>(red) << 8);
  regs.cx = static_cast<std::uint16_t>(static_cast<std::uint8_t>(green) << 8 |
                                       static_cast<std::uint8_t>(blue));
  adapter::video_bios(regs);
}

void pal_set(const std::uint8_t* palette) {
  // Chosen at every call, as the processor could only be told by probing.
  const bool direct = adapter::pushes_old_stack_pointer();
  adapter::disable_interrupts();
  // Let a retrace in progress end, then start loading as the next one begins,
  // so the whole table reaches the DAC while nothing is displayed.
  while (adapter::in(pc::kPortInputStatus1)&pc::kStatusVerticalRetrace) {
  }
  while (!(adapter::in(pc::kPortInputStatus1)&pc::kStatusVerticalRetrace)) {
  }
  adapter::out(pc::kPortDacWriteIndex, 0);
  if (direct) {
    adapter::out_string(pc::kPortDacData, palette, pc::kDacBytes);
    adapter::enable_interrupts();
  } else {
    adapter::enable_interrupts();
    pc::Registers regs;
    regs.ax = pc::kBiosSetDacBlock;
    regs.bx = 0;
    regs.cx = pc::kDacRegisters;
    // The BIOS only reads the table; the register block has one pointer type.
    regs.es_dx = const_cast<std::uint8_t*>(palette);
    adapter::video_bios(regs);
  }
}

void pal_get(std::uint8_t* palette) {
  pc::Registers regs;
  regs.ax = pc::kBiosReadDacBlock;
  regs.bx = 0;
  regs.cx = pc::kDacRegisters;
  regs.es_dx = palette;
  adapter::video_bios(regs);
}

}  // namespace rasterlib
