// A sheet and its frame list as files: the list read for sheet-to-rsd, and
// the sheet written with its list as one set, so that the two appear
// together or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/convert/sheets.h"

namespace celconv {

// Where the frame list of `sheet` goes: `frames` when given, else beside
// the sheet, its name with ".frames" added.
std::string frame_list_name(const std::string& sheet, const std::optional<std::string>& frames);

// The frames of the list file `name` (parse_frame_list), once a set a run
// left half-renamed in its folder is finished (base/set_journal.h).
std::vector<Frame> read_frame_list(const std::string& name, std::uint64_t max_pixels);

// Writes `sheet_bytes` to `sheet` and `frames_text` to `frames`, both
// renamed in only once both are complete (base/file_set.h). The two must be
// in one folder. A sheet that is also the command's input, held by the run
// (ConversionInPlace), is written through that hold and its list after it.
void write_sheet_with_frames(const std::string& sheet, const std::vector<std::uint8_t>& sheet_bytes,
                             const std::string& frames, const std::string& frames_text);

// Writes the frame list alone, as any output is written (output_file.h).
void write_frame_list(const std::string& name, const std::string& text);

}  // namespace celconv
