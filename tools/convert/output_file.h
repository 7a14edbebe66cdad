// Reading an input no further than its format can need, and writing an
// output so that it is never seen half-written: the new content goes to a
// temporary beside it, renamed into place once complete (base/file_replace.h).
// A failure leaves an existing output as it was and creates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_replace.h"
#include "formats/load.h"
#include "tools/convert/picture.h"

namespace celconv {

// The most pixels a picture, or a set of sprites together, may hold before
// its memory is taken (formats/load.h). --max-pixels raises or lowers it.
inline constexpr std::uint64_t kDefaultMaxPixels = formats::kDefaultMaxPixels;

// An input's first bytes, as many as its format can need.
struct Input {
  std::vector<std::uint8_t> bytes;
  bool longer = false;         // more followed, and were not read
  std::uint64_t too_many = 0;  // the pixels a CEL claims past the limit, if told to read on
};

// Reads `name`: a regular file, a pipe or a device alike, a FIFO without a
// writer as empty. Its first bytes tell the format and the size it claims,
// which bound the rest: a CEL or PNG of more than `max_pixels` pixels is
// refused from its header, an RSD is read to at most `max_pixels` pixels, a
// PCX, BMP or GIF to what a picture of the size it claims (up to
// `max_pixels`) can need, anything else to 16 MiB. Throws a Failure saying
// why it cannot be read.
// With `read_oversized`, a CEL over the limit is not refused but read no
// further than the limit's worth, and `too_many` says so (for info, which
// shows its header before refusing it). With `at_least`, the bound is no
// lower than that (for a reader that needs more of a format than one picture).
Input read_input(const std::string& name, std::uint64_t max_pixels, bool read_oversized = false,
                 std::size_t at_least = 0);

// The message for a picture over the limit.
[[noreturn]] void fail_pixels(const std::string& name, std::uint64_t pixels,
                              std::uint64_t max_pixels, const std::string& what);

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
