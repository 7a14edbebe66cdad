// The adapter calls, made on the default machine.
#include "rasterlib/adapter.h"

#include "pc/machine.h"

namespace rasterlib::adapter {

std::uint8_t* screen() {
  return pc::machine().screen();
}

void video_bios(pc::Registers& regs) {
  pc::machine().int10(regs);
}

std::uint8_t in(std::uint16_t port) {
  return pc::machine().in(port);
}

void out(std::uint16_t port, std::uint8_t value) {
  pc::machine().out(port, value);
}

void out_string(std::uint16_t port, const std::uint8_t* data, std::size_t count) {
  pc::machine().vga().out_string(port, data, count);
}

void disable_interrupts() {
  pc::machine().cpu().cli();
}

void enable_interrupts() {
  pc::machine().cpu().sti();
}

bool pushes_old_stack_pointer() {
  // push sp / pop ax / cmp ax, sp
  const std::uint16_t sp = 0xFFFE;
  return pc::machine().cpu().push_sp(sp) == sp;
}

}  // namespace rasterlib::adapter
