// Port behaviour of the emulated VGA's DAC, sequencer reset, graphics
// controller and status register.
#include "pc/vga_hardware.h"

#include "pc/display_events.h"

namespace pc {
namespace {

// Graphics controller values of the text mode a card wakes up in: odd/even
// addressing, memory at B8000h, alphanumeric.
constexpr std::uint8_t kTextGraphicsMode = kGcModeOddEven;
constexpr std::uint8_t kTextMiscellaneous = kGcMiscMapB8000 | kGcMiscChainOddEven;

}  // namespace

void VgaHardware::reset() {
  memory_.fill(0);
  dac_.fill(0);
  write_index_ = write_component_ = 0;
  read_index_ = read_component_ = 0;
  graphics_.fill(0);
  graphics_[kGcGraphicsMode] = kTextGraphicsMode;
  graphics_[kGcMiscellaneous] = kTextMiscellaneous;
  graphics_index_ = 0;
  sequencer_index_ = 0;
  sequencer_reset_ = kSeqRunning;
  beam_.reset();
  saw_retrace_ = false;
  clock_ = nullptr;
  observer_ = nullptr;
}

std::uint8_t VgaHardware::mode() const {
  bool graphics = graphics_[kGcMiscellaneous] & kGcMiscGraphics;
  bool shift256 = graphics_[kGcGraphicsMode] & kGcModeShift256;
  return graphics && shift256 ? kMode320x200x256 : kModeText80x25;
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
    case kPortGraphicsIndex:
      graphics_index_ = value;
      break;
    case kPortGraphicsData:
      if (graphics_index_ < kGcRegisterCount) graphics_[graphics_index_] = value;
      break;
    case kPortSequencerIndex:
      sequencer_index_ = value;
      break;
    case kPortSequencerData:
      if (sequencer_index_ == kSeqReset) {
        bool was_running = sequencer_reset_ & kSeqSynchronousRun;
        bool runs = value & kSeqSynchronousRun;
        // Told before anything of the new mode is programmed, so that the
        // display still sees the old picture.
        if (was_running && !runs && display_) display_->mode_changing(*this);
        sequencer_reset_ = value;
      }
      break;
    default:
      break;
  }
  if (observer_) observer_->port_written(port, value);
}

std::uint8_t VgaHardware::in(std::uint16_t port) {
  std::uint8_t value = 0xFF;
  switch (port) {
    case kPortInputStatus1: {
      RetraceClock& clock = clock_ ? *clock_ : beam_;
      bool in_retrace = clock.sample_retrace();
      const bool began = in_retrace && !saw_retrace_;
      // Noted first: a display may end the run from retrace_began, and the
      // retrace it saw must not begin a second time at the next read.
      saw_retrace_ = in_retrace;
      if (began && display_) display_->retrace_began(*this);
      value = in_retrace ? kStatusVerticalRetrace : 0;
      break;
    }
    case kPortDacWriteIndex:
      value = write_index_;
      break;
    case kPortDacData:
      value = dac_[read_index_ * 3u + read_component_];
      if (++read_component_ == 3) {
        read_component_ = 0;
        ++read_index_;
      }
      break;
    case kPortGraphicsIndex:
      value = graphics_index_;
      break;
    case kPortGraphicsData:
      if (graphics_index_ < kGcRegisterCount) value = graphics_[graphics_index_];
      break;
    case kPortSequencerIndex:
      value = sequencer_index_;
      break;
    case kPortSequencerData:
      if (sequencer_index_ == kSeqReset) value = sequencer_reset_;
      break;
    default:
      break;
  }
  if (observer_) observer_->port_read(port, value);
  return value;
}

void VgaHardware::out_string(std::uint16_t port, const std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out(port, data[i]);
}

}  // namespace pc
