// The converter's commands that take one input and give one output (and
// info), run on bytes in memory as the command line runs them on files:
// the same bytes out, the same messages, no temporary folder.
// rasterkit/__init__.py makes a function of every command; those listed
// here call in directly, the others (folders of sprites) run the command
// line.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/rsd.h"
#include "python/src/inputs.h"

namespace rasterkit_py {

// An RSD set as read-rsd reads it, the limit's message when it is cut off.
std::vector<formats::rsd::Sprite> load_sprites(const InputBytes& in, std::uint64_t max_pixels);

void bind_commands(pybind11::module_& m);

}  // namespace rasterkit_py
