// Raising the kit's failures as Python exceptions.
#include "python/src/errors.h"

#include <map>

#include "base/failure.h"
#include "pc/run_ended.h"

namespace py = pybind11;

namespace rasterkit_py {

namespace {

// The subclass of an OSError class whose str() is the kit's message, as the
// tools print it, rather than "[Errno 2] message: 'name'", which Python
// makes of an OSError with a filename. Made once per class and kept.
PyObject* kept_message_type(PyObject* base) {
  static std::map<PyObject*, PyObject*> made;
  if (auto found = made.find(base); found != made.end()) return found->second;
  // An instance made without the module (copied by the user, unpickled)
  // has no message of the kit's: Python's own str() then.
  const py::cpp_function message([base](py::handle self) -> py::object {
    if (py::hasattr(self, "_kit_message")) return self.attr("_kit_message");
    return py::reinterpret_borrow<py::object>(base).attr("__str__")(self);
  });
  // Pickled (to another process of a pool, say) as the class it stands for,
  // which any interpreter can make again.
  const py::cpp_function reduce([base](py::handle self) {
    return py::make_tuple(
        py::handle(base),
        py::make_tuple(self.attr("errno"), self.attr("strerror"), self.attr("filename")));
  });
  py::dict body;
  body["__str__"] = py::reinterpret_steal<py::object>(PyInstanceMethod_New(message.ptr()));
  body["__reduce__"] = py::reinterpret_steal<py::object>(PyInstanceMethod_New(reduce.ptr()));
  body["__module__"] = "rasterkit";
  body["__doc__"] = py::handle(base).attr("__doc__");
  const py::object type =
      py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type))(
          py::handle(base).attr("__name__"), py::make_tuple(py::handle(base)), body);
  made[base] = type.inc_ref().ptr();
  return made[base];
}

void add_note(py::object& error, const std::string& note) {
  if (!note.empty() && py::hasattr(error, "add_note")) error.attr("add_note")(note);
}

[[noreturn]] void raise_object(const py::object& error) {
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

}  // namespace

py::object os_error(const std::string& message, int error_number, py::handle filename,
                    const std::string& strerror, const std::string& note) {
  const py::object os_error_type = py::reinterpret_borrow<py::object>(PyExc_OSError);
  // OSError(errno, text) is already of the errno's subclass.
  PyObject* base = error_number != 0
                       ? reinterpret_cast<PyObject*>(Py_TYPE(os_error_type(error_number, "").ptr()))
                       : PyExc_OSError;
  const py::object type = py::reinterpret_borrow<py::object>(kept_message_type(base));
  const std::string text = strerror.empty() ? message : strerror;
  py::object error =
      type(error_number != 0 ? py::object(py::int_(error_number)) : py::none(), text,
           filename ? py::reinterpret_borrow<py::object>(filename) : py::object(py::none()));
  error.attr("_kit_message") = message;
  add_note(error, note);
  return error;
}

void raise_os_error(const std::string& message, int error_number, py::handle filename,
                    const std::string& strerror, const std::string& note) {
  raise_object(os_error(message, error_number, filename, strerror, note));
}

void raise_memory_error(const std::string& message) {
  PyErr_SetString(PyExc_MemoryError, message.c_str());
  throw py::error_already_set();
}

void raise_value_error(const std::string& message, const std::string& note) {
  py::object error = py::reinterpret_borrow<py::object>(PyExc_ValueError)(message);
  add_note(error, note);
  raise_object(error);
}

int errno_of_reason(const std::string& reason) {
  static const std::map<std::string, int> errnos = [] {
    std::map<std::string, int> known;
    for (int e = 1; e < 200; ++e) known.emplace(base::Failure::system(e).text(), e);
    for (int r = static_cast<int>(base::Refusal::kNotRegular);
         r <= static_cast<int>(base::Refusal::kBadJournal); ++r) {
      const base::Failure f = base::Failure::of(static_cast<base::Refusal>(r));
      if (f.error_number() != 0) known.emplace(f.text(), f.error_number());
    }
    return known;
  }();
  const auto found = errnos.find(reason);
  return found == errnos.end() ? 0 : found->second;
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
  // For the package's Python half, which runs some commands through
  // temporary files and renames them in the messages.
  m.def(
      "_os_error",
      [](const std::string& message, int error_number, py::object filename,
         const std::string& strerror) {
        return os_error(message, error_number, filename, strerror, {});
      },
      py::arg("message"), py::arg("error_number"), py::arg("filename"), py::arg("strerror"),
      "The OSError the module raises for the kit's message, errno, filename and strerror.");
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
