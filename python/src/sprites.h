// SPRITE as Python holds it: the library's own object, and a count of the
// views of its pixels that are alive, so that nothing can release or replace
// the block while a memoryview or a numpy array still points into it.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "rasterlib/rasterlib.h"

namespace rasterkit_py {

struct Sprite {
  rasterlib::SPRITE s;
  int views = 0;

  // Throws BufferError when a view is alive; `what` names the operation.
  void require_unviewed(const char* what) const;
};

// The sprites of a Python list, moved into one array as the library's set
// routines take them, and back into their Python objects afterwards,
// whatever happened. Sprites whose pixels are viewed are refused.
class SpriteArray {
 public:
  explicit SpriteArray(const pybind11::list& list);
  ~SpriteArray();
  SpriteArray(const SpriteArray&) = delete;
  SpriteArray& operator=(const SpriteArray&) = delete;

  std::vector<rasterlib::SPRITE>& sprites() { return sprites_; }
  rasterlib::SPRITE* data() { return sprites_.data(); }
  // The count the library's 16-bit arguments can give.
  std::int16_t size() const;

 private:
  pybind11::list list_;
  std::vector<rasterlib::SPRITE> sprites_;
};

void bind_sprites(pybind11::module_& m);

}  // namespace rasterkit_py
