// The converter's readers and writers of the kit's own files (CEL, PAL, RSD)
// and of pictures, on paths or bytes, with Python's exceptions. Pictures of
// other programs are read through the converter's own commands (see
// rasterkit/__init__.py).
#pragma once

#include <pybind11/pybind11.h>

#include "python/src/pictures.h"
#include "tools/convert/picture.h"

namespace rasterkit_py {

Picture picture_from(const celconv::Picture& picture);
celconv::Picture picture_of(const Picture& picture);

void bind_kit_files(pybind11::module_& m);

}  // namespace rasterkit_py
