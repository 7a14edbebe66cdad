// Pictures and palettes of every format the loader reads, and the kit's
// PCX and palette files written, straight from and to bytes in memory:
// read_picture, read_pcx, read_swatch, read_palette, remap, write_palette,
// write_pcx and read, each giving what its converter command would.
#pragma once

#include <pybind11/pybind11.h>

namespace rasterkit_py {

void bind_readers(pybind11::module_& m);

}  // namespace rasterkit_py
