// The library's one way to the display adapter. Every routine that touches
// the screen, the BIOS, a port or the interrupt flag goes through here, so
// that the rest of rasterlib is plain memory work.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/video_bios.h"

namespace rasterlib::adapter {

// Display memory at segment A000h, the mode-13h screen.
std::uint8_t* screen();

// INT 10h.
void video_bios(pc::Registers& regs);

// IN, OUT and REP OUTSB.
std::uint8_t in(std::uint16_t port);
void out(std::uint16_t port, std::uint8_t value);
void out_string(std::uint16_t port, const std::uint8_t* data, std::size_t count);

// CLI and STI.
void disable_interrupts();
void enable_interrupts();

// The PUSH SP probe: true on an 80286 or later, which pushes SP as it was
// before the push.
bool pushes_old_stack_pointer();

}  // namespace rasterlib::adapter
