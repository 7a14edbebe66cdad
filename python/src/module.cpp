// rasterkit._rasterkit: the compiled half of the Python module rasterkit.
#include <pybind11/pybind11.h>

#include "python/src/batch.h"
#include "python/src/commands.h"
#include "python/src/converter.h"
#include "python/src/dac.h"
#include "python/src/drawing.h"
#include "python/src/errors.h"
#include "python/src/files.h"
#include "python/src/frames.h"
#include "python/src/interaction.h"
#include "python/src/kit_files.h"
#include "python/src/pictures.h"
#include "python/src/readers.h"
#include "python/src/sprites.h"
#include "python/src/tools.h"

// Runs when Python imports the extension: it sets the docstring and version, then lets each binder
// add its part to the one module object m. Palette and Picture are registered before bind_readers
// defines the functions that return them, because pybind11 writes a signature's text at definition
// and names only the types already registered.
PYBIND11_MODULE(_rasterkit, m) {
  m.doc() = "The compiled part of rasterkit; import rasterkit instead.";
  m.attr("__version__") = RASTERKIT_VERSION;
  rasterkit_py::bind_run_ended(m);
  rasterkit_py::bind_pictures(m);
  rasterkit_py::bind_frames(m);
  rasterkit_py::bind_sprites(m);
  rasterkit_py::bind_dac(m);
  rasterkit_py::bind_files(m);
  rasterkit_py::bind_kit_files(m);
  rasterkit_py::bind_tools(m);
  rasterkit_py::bind_converter(m);
  rasterkit_py::bind_commands(m);
  rasterkit_py::bind_readers(m);
  rasterkit_py::bind_drawing(m);
  rasterkit_py::bind_interaction(m);
  rasterkit_py::bind_batch(m);
}
