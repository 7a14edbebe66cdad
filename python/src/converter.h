// The converter's commands as functions, on files or bytes.
#pragma once

#include <pybind11/pybind11.h>

namespace rasterkit_py {

void bind_converter(pybind11::module_& m);

}  // namespace rasterkit_py
