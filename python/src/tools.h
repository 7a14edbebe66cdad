// The kit's tools as functions: the shear, greyout and the converter's
// commands, on pictures in memory or on files.
#pragma once

#include <pybind11/pybind11.h>

namespace rasterkit_py {

void bind_tools(pybind11::module_& m);

}  // namespace rasterkit_py
