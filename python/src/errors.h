// How the kit's failures reach Python: OSError for the file system (with
// the errno's subclass, FileNotFoundError and the like, where it is known),
// ValueError for a file or picture that is not what it should be,
// MemoryError for a refused block. The message is the converter's or the
// tool's own.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace rasterkit_py {

// Raises OSError(error_number, message) when error_number is not 0, with
// filename, when given, as its filename attribute; else OSError(message).
[[noreturn]] void raise_os_error(const std::string& message, int error_number = 0,
                                 pybind11::handle filename = pybind11::handle());
[[noreturn]] void raise_memory_error(const std::string& message);

}  // namespace rasterkit_py
