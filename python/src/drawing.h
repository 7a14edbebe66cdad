// Drawing on Pictures and FrameBuffers through the game layer's surfaces.
#pragma once

#include <pybind11/pybind11.h>

#include "rasterlib/game.h"

namespace rasterkit_py {

// The pixels of a Picture or a FrameBuffer as a surface; TypeError for
// anything else.
rasterlib::game::Surface surface_of(pybind11::handle object);

// Methods of Picture and FrameBuffer, and the library's text; after
// bind_pictures and bind_frames.
void bind_drawing(pybind11::module_& m);

}  // namespace rasterkit_py
