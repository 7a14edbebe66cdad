// A port observer for tests: logs every access to the emulated card together
// with the interrupt flag and the virtual beam at that moment.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace testsupport {

struct PortAccess {
  bool write = false;
  std::uint16_t port = 0;
  std::uint8_t value = 0;
  bool interrupts_enabled = false;
  std::uint32_t beam_position = 0;
  std::uint64_t retraces_begun = 0;
};

class PortLog final : public pc::PortObserver {
 public:
  explicit PortLog(pc::Machine& m) : m_(m) { m_.vga().set_port_observer(this); }
  ~PortLog() override { m_.vga().set_port_observer(nullptr); }
  PortLog(const PortLog&) = delete;
  PortLog& operator=(const PortLog&) = delete;

  void port_written(std::uint16_t port, std::uint8_t value) override { log(true, port, value); }
  void port_read(std::uint16_t port, std::uint8_t value) override { log(false, port, value); }

  std::vector<PortAccess> accesses;

 private:
  void log(bool write, std::uint16_t port, std::uint8_t value) {
    pc::VirtualBeam& beam = m_.vga().beam();
    accesses.push_back({write, port, value, m_.cpu().interrupts_enabled(), beam.position(),
                        beam.retraces_begun()});
  }

  pc::Machine& m_;
};

}  // namespace testsupport
