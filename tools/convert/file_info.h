// The info command: the header fields of a CEL, PCX, RSD or PAL file, one
// "field: value" line each, the format told from the file's content.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace celconv {

// Prints what `name` holds on `out`. When the file is not one the converter
// would read, a Failure saying why follows whatever could be printed.
// An input is read no further than its format can need (output_file.h).
void print_info(const std::string& name, std::FILE* out, std::uint64_t max_pixels);
// Which of the kit's own files the bytes are, told from their content as
// info tells it (kUnknown for pictures of other formats, and the rest).
enum class FileKind { kCel, kPcx, kRsd, kPal, kUnknown };
FileKind kind_of(std::span<const std::uint8_t> bytes);

}  // namespace celconv
