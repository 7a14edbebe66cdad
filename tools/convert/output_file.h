// Writing an output so that it is never seen half-written: the new content
// goes to a temporary beside it, renamed into place once complete
// (base/file_replace.h). A failure leaves an existing output as it was and
// creates nothing. Inputs are read by input_file.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_replace.h"
#include "tools/convert/failure.h"

namespace celconv {

// "cannot be opened: Permission denied", but "is a folder, not a file": the
// reason of a message about `step` on a file that the file system refused.
std::string refusal_reason(const char* step, const base::Failure& why);

// Prepares `out` for `name`, existing or new, or throws.
void begin_output(base::FileReplacement& out, const std::string& name);

// While one lives, an output that is the same file as one of the command's
// inputs (the same name, or another name for the same file) is begun, and
// so locked, before anything is read: that input is read from the locked
// file, and the output written through the same replacement. Another run
// of the kit on the file then waits its turn rather than losing its change
// between this run's read and its rename. When the output cannot be begun
// the command runs as it would without, and reports as it always has.
class ConversionInPlace {
 public:
  ConversionInPlace(const std::string& output, const std::vector<std::string>& inputs);
  ConversionInPlace(const ConversionInPlace&) = delete;
  ConversionInPlace& operator=(const ConversionInPlace&) = delete;
  ~ConversionInPlace();

  // The held replacement when `name` is the output, else nullptr.
  static base::FileReplacement* output(const std::string& name);
  // The held replacement when `name` is one of the inputs it is, else nullptr.
  static base::FileReplacement* input(const std::string& name);

 private:
  std::string output_;
  std::vector<std::string> same_inputs_;
  base::FileReplacement out_;
  ConversionInPlace* outer_;
};

// Renames the output into place, or throws.
void commit_output(base::FileReplacement& out, const std::string& name);

// Writes `name` through `write(out)`, which fills the temporary through
// out.write_all, or throws.
template <typename Write>
void write_output(const std::string& name, Write&& write) {
  base::FileReplacement own;
  base::FileReplacement* out = ConversionInPlace::output(name);
  if (out == nullptr) {
    begin_output(own, name);
    out = &own;
  }
  write(*out);
  commit_output(*out, name);
}

// Appends bytes to the temporary, or throws.
void write_or_fail(base::FileReplacement& out, const std::string& name, const void* data,
                   std::size_t size);

}  // namespace celconv
