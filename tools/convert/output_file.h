// Reading a whole input file, and writing an output so that it is never seen
// half-written: the new content goes to a temporary beside it, renamed into
// place once complete. A failure leaves an existing output as it was and
// creates nothing.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "base/file_replace.h"
#include "tools/convert/picture.h"

namespace celconv {

// The bytes of `name`; a Failure saying why when it cannot be read.
std::vector<std::uint8_t> read_whole_file(const std::string& name);

// Why `name` cannot be written, after begin_or_create refused it.
std::string why_not_writable(const std::string& name);

// Prepares `out` for `name`, or throws.
void begin_output(base::FileReplacement& out, const std::string& name);

// Writes `name` through `write(out)`, which fills the temporary (by
// out.write_all, or by name through out.temp_path()) or throws.
template <typename Write>
void write_output(const std::string& name, Write&& write) {
  base::FileReplacement out;
  begin_output(out, name);
  write(out);
  if (!out.commit()) fail_file_system(name, "could not be written", errno);
}

// Appends bytes to the temporary, or throws.
void write_or_fail(base::FileReplacement& out, const std::string& name, const void* data,
                   std::size_t size);

}  // namespace celconv
