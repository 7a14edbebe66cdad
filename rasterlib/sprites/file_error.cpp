// The reason of the last file routine. A plain static, not one per thread:
// the WebAssembly build has no thread-local storage, and the file routines
// are called one at a time, as everything else of the library's state is.
#include "rasterlib/sprites/file_error.h"

#include <cerrno>

#include "formats/kind.h"

namespace rasterlib {
namespace {

FileError last;

std::string named(const char* name, const std::string& text) {
  return std::string(name != nullptr ? name : "(no name)") + ": " + text;
}

}  // namespace

const FileError& last_file_error() {
  return last;
}

void clear_file_error() {
  last = FileError{};
}

std::int16_t fail(FileErrorKind kind, const char* name, const std::string& text, int error) {
  last = FileError{kind, named(name, text), error};
  return 0;
}

std::int16_t fail_to_read(const char* name, const base::Failure& why) {
  const int error = why.error_number();
  const FileErrorKind kind = error == ENOENT   ? FileErrorKind::kMissing
                             : error == ENOMEM ? FileErrorKind::kNoMemory
                                               : FileErrorKind::kUnreadable;
  return fail(kind, name, why.text(), error);
}

std::int16_t fail_to_write(const char* name, const base::Failure& why) {
  return fail(FileErrorKind::kCouldNotWrite, name, "could not be written: " + why.text(),
              why.error_number());
}

bool is_other_kind(formats::Kind wanted, std::span<const std::uint8_t> bytes,
                   std::size_t signature_length) {
  const formats::Result<formats::Kind> kind = formats::identify(bytes);
  if (kind) return kind.value() != wanted;
  return bytes.size() >= signature_length;
}

std::int16_t fail_not_kind(formats::Kind wanted, const char* name,
                           std::span<const std::uint8_t> bytes) {
  const std::string format = formats::format_name(wanted);
  // "an RSD file", "a CEL file": the article as the letters are spoken.
  const bool vowel_sound = std::string("AEFHILMNORSX").find(format[0]) != std::string::npos;
  std::string text = (vowel_sound ? "not an " : "not a ") + format + " file";
  const formats::Result<formats::Kind> kind = formats::identify(bytes);
  if (kind) text += std::string(" (it is a ") + formats::kind_name(kind.value()) + ")";
  return fail(FileErrorKind::kNotThisKind, name, text);
}

}  // namespace rasterlib
