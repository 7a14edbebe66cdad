// The retrace, the clock, the keyboard, the mouse and input scripts, for
// interactive programs in Python.
#pragma once

#include <pybind11/pybind11.h>

namespace rasterkit_py {

void bind_interaction(pybind11::module_& m);

}  // namespace rasterkit_py
