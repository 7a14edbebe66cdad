// Sources of the file functions.
#include "python/src/sources.h"

#include <pybind11/stl/filesystem.h>

#include <filesystem>

namespace py = pybind11;

namespace rasterkit_py {

// Only the object's type counts: a str naming no existing file is still a path.
bool is_path(py::handle object) {
  return py::isinstance<py::str>(object) || py::hasattr(object, "__fspath__");
}

std::string path_string(py::handle path) {
  return path.cast<std::filesystem::path>().string();
}

Source::Source(py::handle source) {
  // The qualifier is needed, since inside the class the member is_path(), which takes no argument,
  // hides the free function.
  if (rasterkit_py::is_path(source)) {
    name_ = path_string(source);
    // borrowed_ stays null here, and the member is_path() tells a path from bytes by that alone.
    return;
  }
  if (!PyObject_CheckBuffer(source.ptr())) {
    throw py::type_error("source must be a path (str or os.PathLike) or the file's bytes, not " +
                         std::string(py::str(py::type::handle_of(source).attr("__name__"))));
  }
  name_ = "<bytes>";
  borrowed_ = std::make_unique<BorrowedBytes>(source, false, "source");
}

void raise_failure(const celconv::Failure& failure) {
  if (failure.file_system()) raise_os_error(failure.what(), failure.error_number());
  throw py::value_error(failure.what());
}

}  // namespace rasterkit_py
