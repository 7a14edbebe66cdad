// FileBatch: many files of one folder replaced as a whole, with one sync.
#pragma once

#include <pybind11/pybind11.h>

namespace rasterkit_py {

void bind_batch(pybind11::module_& m);

}  // namespace rasterkit_py
