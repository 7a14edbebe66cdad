// Sources of the file functions.
#include "python/src/sources.h"

#include <pybind11/stl/filesystem.h>

#include <filesystem>

#include "python/src/arguments.h"
#include "python/src/frames.h"
#include "python/src/pictures.h"

namespace py = pybind11;

namespace rasterkit_py {

// Only the object's type counts: a str naming no existing file is still a path.
bool is_path(py::handle object) {
  return py::isinstance<py::str>(object) || py::hasattr(object, "__fspath__");
}

std::string path_string(py::handle path) {
  // Bytes are a file's contents wherever the module takes a file, so they
  // are never taken for a name here either.
  if (!is_path(path)) {
    const bool bytes = PyBytes_Check(path.ptr()) || PyByteArray_Check(path.ptr());
    throw py::type_error(
        "path must be a str or os.PathLike, not " + type_name(path) +
        (bytes ? " (bytes are a file's contents: leave the path out to get them)" : ""));
  }
  return path.cast<std::filesystem::path>().string();
}

std::filesystem::path path_arg(py::handle object) {
  return path_string(object);
}

Source::Source(py::handle source) {
  if (rasterkit_py::is_path(source)) {
    name_ = path_string(source);
    return;
  }
  // The kit's own objects export buffers of pixels or levels, not of a file.
  const bool kit_object = py::isinstance<Picture>(source) || py::isinstance<Palette>(source) ||
                          py::isinstance<FrameBuffer>(source);
  if (kit_object || !PyObject_CheckBuffer(source.ptr())) {
    throw py::type_error(
        "source must be a path (str or os.PathLike) or the file's bytes, not " + type_name(source) +
        (kit_object ? "; write_cel, write_picture and the like give an object's file bytes" : ""));
  }
  name_ = "<bytes>";
  borrowed_ = std::make_unique<BorrowedBytes>(source, false, "source");
}

void raise_failure(const celconv::Failure& failure) {
  if (failure.file_system()) {
    const py::object file =
        failure.file().empty() ? py::object(py::none()) : py::object(py::str(failure.file()));
    // Shown as Python shows an OSError without a filename, as it always was:
    // the filename is there to be read, not to lengthen the message.
    const int e = failure.error_number();
    const std::string shown =
        e != 0 ? "[Errno " + std::to_string(e) + "] " + failure.what() : failure.what();
    raise_os_error(shown, e, file, failure.what());
  }
  throw py::value_error(failure.what());
}

}  // namespace rasterkit_py
