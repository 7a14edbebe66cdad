// SPRITE as Python holds it: the library's own object, and a count of the
// views of its pixels that are alive, so that nothing can release or replace
// the block while a memoryview or a numpy array still points into it.
#pragma once

#include <pybind11/pybind11.h>

#include "rasterlib/rasterlib.h"

namespace rasterkit_py {

struct Sprite {
  rasterlib::SPRITE s;
  int views = 0;

  // Throws BufferError when a view is alive; `what` names the operation.
  void require_unviewed(const char* what) const;
};

void bind_sprites(pybind11::module_& m);

}  // namespace rasterkit_py
