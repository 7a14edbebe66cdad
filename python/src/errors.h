// How the kit's failures reach Python, one mapping for the whole module:
// OSError for the file system, of the errno's subclass (FileNotFoundError,
// IsADirectoryError, ...) with errno, strerror and filename set, its message
// the kit's own line, as the converter or the tool gives it; ValueError for
// a file or picture that is not what it should be; MemoryError for a refused
// block; TypeError and ValueError for arguments (python/src/arguments.h). A
// tool's reason line, which the program prints on standard error, is kept
// as a note on the exception (shown under it in a traceback). A run the
// emulated PC ends (pc/run_ended.h: its input ended, its input script is
// bad, its window was closed) is RunEnded, a RuntimeError with the
// program's status and the reason, so that a script can carry on or end as
// it likes instead of the interpreter being ended.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace rasterkit_py {

// Raises the OSError of `error_number` (plain OSError when it is 0) whose
// str() is `message`, with filename (when given) and strerror (by default
// the message too) set, and `note` added when not empty.
[[noreturn]] void raise_os_error(const std::string& message, int error_number = 0,
                                 pybind11::handle filename = pybind11::handle(),
                                 const std::string& strerror = {}, const std::string& note = {});
// The same exception, made and not raised.
pybind11::object os_error(const std::string& message, int error_number, pybind11::handle filename,
                          const std::string& strerror, const std::string& note);
[[noreturn]] void raise_memory_error(const std::string& message);
// ValueError(message), with `note` added when not empty.
[[noreturn]] void raise_value_error(const std::string& message, const std::string& note = {});

// The errno a reason of the kit's file routines stands for ("No such file
// or directory" is ENOENT, "is a folder, not a file" EISDIR); 0 for none.
int errno_of_reason(const std::string& reason);

// Adds RunEnded to the module, and turns pc::RunEnded from any call into it.
void bind_run_ended(pybind11::module_& m);

}  // namespace rasterkit_py
