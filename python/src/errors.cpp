// Raising the kit's failures as Python exceptions.
#include "python/src/errors.h"

#include "pc/run_ended.h"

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

namespace {

const char* reason_name(pc::RunEndReason reason) {
  switch (reason) {
    case pc::RunEndReason::input_ended:
      return "input_ended";
    case pc::RunEndReason::bad_input_script:
      return "bad_input_script";
    case pc::RunEndReason::window_closed:
      break;
  }
  return "window_closed";
}

// The class, made once with the module and kept for as long as the
// interpreter runs (the translator below outlives any one reference).
PyObject* run_ended_type = nullptr;

}  // namespace

void bind_run_ended(py::module_& m) {
  run_ended_type = PyErr_NewExceptionWithDoc(
      "rasterkit.RunEnded",
      "The emulated PC ended the run: its input ended while the program waited for it "
      "(reason 'input_ended'), its PCEMU_INPUT script could not be used ('bad_input_script'), "
      "or its window was closed ('window_closed'). status is the exit status a C++ program "
      "ends with; the message says why.",
      PyExc_RuntimeError, nullptr);
  if (run_ended_type == nullptr) throw py::error_already_set();
  m.add_object("RunEnded", py::handle(run_ended_type));
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const pc::RunEnded& ended) {
      py::object error = py::reinterpret_borrow<py::object>(run_ended_type)(ended.what());
      error.attr("status") = ended.status();
      error.attr("reason") = reason_name(ended.reason());
      PyErr_SetObject(run_ended_type, error.ptr());
    }
  });
}

}  // namespace rasterkit_py
