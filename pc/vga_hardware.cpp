// Port behaviour of the emulated VGA's DAC and status register.
#include "pc/vga_hardware.h"

namespace pc {

void VgaHardware::reset() {
  memory_.fill(0);
  dac_.fill(0);
  write_index_ = write_component_ = 0;
  read_index_ = read_component_ = 0;
  mode_ = kModeText80x25;
  beam_.reset();
  clock_ = nullptr;
}

void VgaHardware::out(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kPortDacWriteIndex:
      write_index_ = value;
      write_component_ = 0;
      break;
    case kPortDacReadIndex:
      read_index_ = value;
      read_component_ = 0;
      break;
    case kPortDacData:
      // The DAC keeps six bits per level.
      dac_[write_index_ * 3u + write_component_] = value & kDacLevelMask;
      if (++write_component_ == 3) {
        write_component_ = 0;
        ++write_index_;  // wraps from 255 to 0, as the 8-bit index does
      }
      break;
    default:
      break;
  }
}

std::uint8_t VgaHardware::in(std::uint16_t port) {
  switch (port) {
    case kPortInputStatus1: {
      RetraceClock& clock = clock_ ? *clock_ : beam_;
      return clock.sample_retrace() ? kStatusVerticalRetrace : 0;
    }
    case kPortDacWriteIndex:
      return write_index_;
    case kPortDacData: {
      std::uint8_t level = dac_[read_index_ * 3u + read_component_];
      if (++read_component_ == 3) {
        read_component_ = 0;
        ++read_index_;
      }
      return level;
    }
    default:
      return 0xFF;
  }
}

void VgaHardware::out_string(std::uint16_t port, const std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out(port, data[i]);
}

}  // namespace pc
