// The tools as functions.
#include "python/src/tools.h"

namespace rasterkit_py {

void bind_tools(pybind11::module_&) {}

}  // namespace rasterkit_py
