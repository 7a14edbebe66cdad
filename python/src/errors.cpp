// Raising the kit's failures as Python exceptions.
#include "python/src/errors.h"

namespace py = pybind11;

namespace rasterkit_py {

void raise_os_error(const std::string& message, int error_number, py::handle filename) {
  const py::object type = py::reinterpret_borrow<py::object>(PyExc_OSError);
  py::object error = error_number != 0 ? type(error_number, message) : type(message);
  // Python shows a filename only beside an errno; without one it would make
  // the message "[Errno None] None: 'name'".
  if (error_number != 0 && filename) error.attr("filename") = filename;
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

void raise_memory_error(const std::string& message) {
  PyErr_SetString(PyExc_MemoryError, message.c_str());
  throw py::error_already_set();
}

}  // namespace rasterkit_py
