// Setting the reason that last_file_error() gives, for the file routines.
// Each routine clears it on entry and sets it once on the way out of a
// failure, so the reason always belongs to the last call.
#pragma once

#include <span>
#include <string>

#include "base/failure.h"
#include "rasterlib/rasterlib.h"

namespace formats {
enum class Kind;  // formats/kind.h, which only the routines include
}  // namespace formats

namespace rasterlib {

void clear_file_error();
// Sets the reason "name: text" and returns 0, the routines' failure result.
std::int16_t fail(FileErrorKind kind, const char* name, const std::string& text, int error = 0);
// A file that could not be opened or read (a missing one, a folder, ...).
std::int16_t fail_to_read(const char* name, const base::Failure& why);
// A file that could not be written whole.
std::int16_t fail_to_write(const char* name, const base::Failure& why);
// Bytes that are not of `wanted`'s format: what they are instead, when
// identify can tell ("not a CEL file (it is a PNG picture)").
std::int16_t fail_not_kind(formats::Kind wanted, const char* name,
                           std::span<const std::uint8_t> bytes);
// True when the bytes are of another kind than `wanted` as identify tells
// it, or of no kind it knows while long enough to have shown their own.
bool is_other_kind(formats::Kind wanted, std::span<const std::uint8_t> bytes,
                   std::size_t signature_length);

}  // namespace rasterlib
