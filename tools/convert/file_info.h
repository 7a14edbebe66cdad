// The info command: the header fields of every file the converter reads
// (CEL, PCX, RSD, PNG, GIF and BMP, bare, GIMP and JASC-PAL palettes), one
// "field: value" line each, the format told from the file's content by the
// kind test (formats/kind.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "tools/convert/input_file.h"

namespace celconv {

// Prints what `name` holds on `out`. When the file is not one the converter
// would read, a Failure saying why follows whatever could be printed.
// An input is read no further than its format can need (output_file.h).
void print_info(const std::string& name, std::FILE* out, std::uint64_t max_pixels);
// The same for an input already read (read_input with read_oversized), whose
// length is shown as `length`: what the module gives bytes held in memory.
void print_info(const std::string& name, const Input& in, const std::string& length, std::FILE* out,
                std::uint64_t max_pixels);
// Which of the kit's own files the bytes are, told by formats::identify
// (kUnknown for pictures of other formats, other palettes, and the rest).
enum class FileKind { kCel, kPcx, kRsd, kPal, kUnknown };
FileKind kind_of(std::span<const std::uint8_t> bytes);

}  // namespace celconv
