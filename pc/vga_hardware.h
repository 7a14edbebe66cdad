// The emulated VGA itself: display memory, the DAC and its ports, input
// status register 1 and the current video mode. No BIOS logic lives here;
// the video BIOS (video_bios.h) drives this through ports and registers
// exactly as firmware drives a real card.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/retrace_clock.h"

namespace pc {

inline constexpr std::uint16_t kPortDacReadIndex = 0x3C7;
inline constexpr std::uint16_t kPortDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kPortDacData = 0x3C9;
inline constexpr std::uint16_t kPortInputStatus1 = 0x3DA;
inline constexpr std::uint8_t kStatusVerticalRetrace = 0x08;

inline constexpr std::uint8_t kModeText80x25 = 0x03;
inline constexpr std::uint8_t kMode320x200x256 = 0x13;

inline constexpr std::size_t kDisplayMemorySize = 65536;
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kScreenBytes = kScreenWidth * kScreenHeight;
inline constexpr std::size_t kDacBytes = 768;
inline constexpr std::uint8_t kDacLevelMask = 0x3F;

class VgaHardware {
 public:
  VgaHardware() { reset(); }

  // Segment A000h: the first 64,000 bytes are the mode-13h screen.
  std::uint8_t* display_memory() { return memory_.data(); }
  const std::uint8_t* display_memory() const { return memory_.data(); }

  // I/O ports. Unknown ports read as FFh and ignore writes, like an empty bus.
  void out(std::uint16_t port, std::uint8_t value);
  std::uint8_t in(std::uint16_t port);
  // REP OUTSB: the bytes go to one port in order.
  void out_string(std::uint16_t port, const std::uint8_t* data, std::size_t count);

  // The DAC registers as the display uses them: register k at bytes 3k..3k+2.
  const std::array<std::uint8_t, kDacBytes>& dac() const { return dac_; }

  // The mode the card is programmed for. Setting it stands for the many
  // sequencer, CRTC and attribute register writes of a real mode set.
  std::uint8_t mode() const { return mode_; }
  void program_mode(std::uint8_t mode) { mode_ = mode; }

  // Source of the retrace bit; null selects the built-in virtual beam.
  void set_retrace_clock(RetraceClock* clock) { clock_ = clock; }
  VirtualBeam& beam() { return beam_; }

  // Power-on state: memory and DAC zero, text mode, beam at frame start.
  void reset();

 private:
  std::array<std::uint8_t, kDisplayMemorySize> memory_;
  std::array<std::uint8_t, kDacBytes> dac_;
  std::uint8_t write_index_ = 0;
  std::uint8_t write_component_ = 0;
  std::uint8_t read_index_ = 0;
  std::uint8_t read_component_ = 0;
  std::uint8_t mode_ = kModeText80x25;
  VirtualBeam beam_;
  RetraceClock* clock_ = nullptr;
};

}  // namespace pc
