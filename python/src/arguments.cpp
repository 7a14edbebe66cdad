// The kit's ranges and kinds of argument, checked with its own words.
#include "python/src/arguments.h"

namespace py = pybind11;

namespace rasterkit_py {

std::string type_name(py::handle object) {
  return py::str(py::type::handle_of(object).attr("__name__"));
}

void wrong_kind(const char* what, const char* wanted, py::handle got) {
  throw py::type_error(std::string(what) + " must be " + wanted + ", not " + type_name(got));
}

bool is_int(py::handle object) {
  // A bool is an int to Python, but never meant as a colour or coordinate.
  return !PyBool_Check(object.ptr()) && PyIndex_Check(object.ptr());
}

long long ranged_int(py::handle object, const char* noun, long long low, long long high) {
  if (!is_int(object)) {
    throw py::type_error(std::string(noun) + " is an int, not " + type_name(object));
  }
  const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(object.ptr()));
  if (!number) throw py::error_already_set();
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
  const std::string shown = py::str(number);
  if (overflow > 0 || (overflow == 0 && value > high)) {
    throw py::value_error(std::string(noun) + " is at most " + std::to_string(high) + ", not " +
                          shown);
  }
  if (overflow < 0 || value < low) {
    throw py::value_error(std::string(noun) + " is at least " + std::to_string(low) + ", not " +
                          shown);
  }
  return value;
}

}  // namespace rasterkit_py
