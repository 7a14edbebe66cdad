// The one way a conversion fails, a Failure with its message, and the
// warnings of a conversion that goes on all the same.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/quote.h"
#include "formats/result.h"

namespace celconv {

// A conversion that cannot go on; the message names the file and, where a
// limit was passed, the limit. Nothing has been written when it is thrown
// before the output was committed. A failure of the file system (a file that
// cannot be opened, read, written or created, a folder that is not one) says
// so, with the system's error number where there is one, so that front ends
// can tell it from a file that is not what it should be.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& what, bool file_system = false, int error_number = 0,
                   std::string file = {})
      : std::runtime_error(what),
        file_system_(file_system),
        error_number_(error_number),
        file_(std::move(file)) {}
  bool file_system() const { return file_system_; }
  int error_number() const { return error_number_; }  // 0 when none is known
  // The file the system refused, as named (unquoted), for front ends that
  // report it apart from the message; empty when not known.
  const std::string& file() const { return file_; }

 private:
  bool file_system_;
  int error_number_;
  std::string file_;
};

// The name is quoted as messages quote names (base/quote.h), so that one
// holding a newline or an escape sequence stays on its line and off the
// terminal.
[[noreturn]] inline void fail(const std::string& file, const std::string& why) {
  throw Failure(base::quote(file) + ": " + why);
}

[[noreturn]] inline void fail_file_system(const std::string& file, const std::string& why,
                                          int error_number = 0) {
  throw Failure(base::quote(file) + ": " + why, true, error_number, file);
}

// The value of a decoder of formats/, or a Failure with its message.
template <typename T>
T value_or_fail(const std::string& file, formats::Result<T> result) {
  if (!result) fail(file, result.message());
  return std::move(result).value();
}

// A note on standard error about something the user should know of a
// conversion that goes on all the same.
void warn(const std::string& file, const std::string& what);
// Where the warnings of the run under way go (standard error unless a run
// gives its own error stream).
void warn_on(std::FILE* stream);

}  // namespace celconv
