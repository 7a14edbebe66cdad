// Frame buffers as Python sees them: 200 rows of 320 bytes, either memory of
// their own or a view of the emulated display memory (the screen).
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <memory>

#include "rasterlib/clip.h"

namespace rasterkit_py {

class FrameBuffer {
 public:
  // An off-screen frame buffer, all colour 0.
  FrameBuffer();
  // The screen: display memory at segment A000h of the default machine.
  static FrameBuffer screen();

  std::uint8_t* data() const { return data_; }
  bool is_screen() const { return own_ == nullptr; }

 private:
  using Bytes = std::array<std::uint8_t, rasterlib::kFrameBytes>;
  explicit FrameBuffer(std::uint8_t* screen) : data_(screen) {}
  std::shared_ptr<Bytes> own_;
  std::uint8_t* data_;
};

// Binds FrameBuffer, the drawing routines and the rectangle transfers.
void bind_frames(pybind11::module_& m);

}  // namespace rasterkit_py
