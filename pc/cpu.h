// The parts of the processor that the library can observe: the interrupt
// flag (cli/sti) and the generation, which shows in how PUSH SP behaves.
#pragma once

#include <cstdint>

namespace pc {

enum class CpuGeneration { i8086, i80186, i80286, i80386 };

class Cpu {
 public:
  bool interrupts_enabled() const { return interrupts_enabled_; }
  void cli() { interrupts_enabled_ = false; }
  void sti() { interrupts_enabled_ = true; }

  CpuGeneration generation() const { return generation_; }
  void set_generation(CpuGeneration g) { generation_ = g; }

  // The word that PUSH SP stores when SP holds `sp`: the 80286 and later
  // store SP as it was before the push, earlier processors the value after
  // the decrement.
  std::uint16_t push_sp(std::uint16_t sp) const {
    bool stores_old = generation_ >= CpuGeneration::i80286;
    return stores_old ? sp : static_cast<std::uint16_t>(sp - 2);
  }

  void reset() {
    interrupts_enabled_ = true;
    generation_ = CpuGeneration::i80386;
  }

 private:
  bool interrupts_enabled_ = true;
  CpuGeneration generation_ = CpuGeneration::i80386;
};

}  // namespace pc
