// The video mode, the DAC and the emulated PC around them.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

namespace rasterkit_py {

// Video BIOS AX=101Bh over DAC registers first..first+count-1.
void sum_to_grey(std::uint16_t first, std::uint16_t count);

void bind_dac(pybind11::module_& m);

}  // namespace rasterkit_py
