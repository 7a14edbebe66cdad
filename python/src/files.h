// The library's file routines under their own names and contracts, and the
// converter's readers and writers of every kind it knows.
#pragma once

#include <pybind11/pybind11.h>

namespace rasterkit_py {

void bind_files(pybind11::module_& m);

}  // namespace rasterkit_py
