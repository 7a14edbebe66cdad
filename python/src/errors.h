// How the kit's failures reach Python: OSError for the file system (with
// the errno's subclass, FileNotFoundError and the like, where it is known),
// ValueError for a file or picture that is not what it should be,
// MemoryError for a refused block. The message is the converter's or the
// tool's own. A run the emulated PC ends (pc/run_ended.h: its input ended,
// its input script is bad, its window was closed) is RunEnded, a
// RuntimeError with the program's status and the reason, so that a script
// can carry on or end as it likes instead of the interpreter being ended.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace rasterkit_py {

// Raises OSError(error_number, message) when error_number is not 0, with
// filename, when given, as its filename attribute; else OSError(message).
[[noreturn]] void raise_os_error(const std::string& message, int error_number = 0,
                                 pybind11::handle filename = pybind11::handle());
[[noreturn]] void raise_memory_error(const std::string& message);

// Adds RunEnded to the module, and turns pc::RunEnded from any call into it.
void bind_run_ended(pybind11::module_& m);

}  // namespace rasterkit_py
