// The converter's readers and writers of every kind of file it knows, on
// paths or bytes, with Python's exceptions.
#pragma once

#include <pybind11/pybind11.h>

#include "python/src/pictures.h"
#include "tools/convert/picture.h"

namespace rasterkit_py {

Picture picture_from(const celconv::Picture& picture);
celconv::Picture picture_of(const Picture& picture);

void bind_kit_files(pybind11::module_& m);

}  // namespace rasterkit_py
