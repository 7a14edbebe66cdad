// Palette steps for fades, and the DAC loaded without waiting for a retrace.
#include <algorithm>

#include "pc/vga_numbers.h"
#include "pc/video_bios.h"
#include "rasterlib/adapter.h"
#include "rasterlib/game.h"

namespace rasterlib::game {

void fade(const std::uint8_t* from, const std::uint8_t* to, int step, int steps,
          std::uint8_t* out) {
  if (from == nullptr || to == nullptr || out == nullptr) return;
  const int n = std::max(steps, 0);
  const int k = n == 0 ? 0 : std::clamp(step, 0, n);
  for (std::size_t i = 0; i < pc::kDacBytes; ++i) {
    if (n == 0) {
      out[i] = to[i];
      continue;
    }
    // Weighted sum with rounding: exact at both ends, never outside them.
    const long long mixed =
        static_cast<long long>(from[i]) * (n - k) + static_cast<long long>(to[i]) * k + n / 2;
    out[i] = static_cast<std::uint8_t>(mixed / n);
  }
}

void fade_to_black(const std::uint8_t* from, int step, int steps, std::uint8_t* out) {
  static constexpr std::uint8_t kBlack[pc::kDacBytes] = {};
  fade(from, kBlack, step, steps, out);
}

void set_palette(const std::uint8_t* levels) {
  if (levels == nullptr) return;
  // The same two ways as pal_set: REP OUTSB with interrupts off where the
  // processor has it, the BIOS's block load where it has not.
  if (adapter::pushes_old_stack_pointer()) {
    adapter::disable_interrupts();
    adapter::out(pc::kPortDacWriteIndex, 0);
    adapter::out_string(pc::kPortDacData, levels, pc::kDacBytes);
    adapter::enable_interrupts();
  } else {
    pc::Registers regs;
    regs.ax = pc::kBiosSetDacBlock;
    regs.bx = 0;
    regs.cx = pc::kDacRegisters;
    // The BIOS only reads the table; the register block has one pointer type.
    regs.es_dx = const_cast<std::uint8_t*>(levels);
    adapter::video_bios(regs);
  }
}

}  // namespace rasterlib::game
