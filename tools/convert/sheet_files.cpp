/*
 * Moves a sheet's frame list between disk and the parsing code, and writes a sheet and its list as
 * a pair. Reading first completes an interrupted set in the list's folder, then loads the bytes
 * and parses them. Writing a pair stages both files in one FileSet and commits them together,
 * unless the run already holds the sheet as its input, when each goes out on its own, sheet first.
 * Failures end in a fail call that names the file concerned.
 */
#include "tools/convert/sheet_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "base/file_set.h"
#include "base/set_journal.h"
#include "tools/convert/input_file.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/output_file.h"

namespace celconv {
namespace {

void write_alone(const std::string& name, const void* data, std::size_t size) {
  write_output(name, [&](base::FileReplacement& out) { write_or_fail(out, name, data, size); });
}

// Stages one complete file in the set; nothing takes its final name until the caller commits.
// `sheet` serves only the message for a member that lies in another folder.
void add_member(base::FileSet& set, const std::string& name, const void* data, std::size_t size,
                const std::string& sheet) {
  base::FileReplacement* member = set.add(name.c_str(), base::Target::kExistingOrNew);
  if (member == nullptr) {
    if (set.failure().error_number() == EXDEV) {
      fail_file_system(name,
                       "is not in the folder of the sheet " + base::quote(sheet) +
                           "; a sheet and its frame list are written together, in one folder",
                       EXDEV);
    }
    fail_file_system(set.failed_target(), "cannot be written: " + set.reason(),
                     set.failure().error_number());
  }
  if (!member->write_all(data, size)) {
    fail_file_system(name, "could not be written: " + member->reason(),
                     member->failure().error_number());
  }
}

// Equal names match at once; otherwise device and inode decide, so links and different spellings
// of one existing file are caught. If either file does not exist yet, stat fails and the two count
// as different.
bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

std::string frame_list_name(const std::string& sheet, const std::optional<std::string>& frames) {
  return frames ? *frames : sheet + ".frames";
}

std::vector<Frame> read_frame_list(const std::string& name, std::uint64_t max_pixels) {
  // A sheet and list that a run ended mid-way through writing are finished
  // first, so that the list read belongs to the sheet beside it.
  const std::string folder = std::filesystem::path(name).parent_path().string();
  // A bare file name has an empty parent path, so the current folder "." stands in for it.
  base::Failure why;
  if (!base::finish_interrupted_set(folder.empty() ? "." : folder, why)) {
    fail_file_system(folder.empty() ? "." : folder, "cannot be used: " + why.text(),
                     why.error_number());
  }
  const Input in = read_input(name, max_pixels);
  if (in.longer) fail(name, "is far longer than a frame list of 32767 frames can be");
  // The view borrows the bytes of `in`, which must live until parsing ends; the frames returned
  // hold their own copies of the names.
  const std::string_view text(reinterpret_cast<const char*>(in.bytes.data()), in.bytes.size());
  return parse_frame_list(text, name);
}

void write_frame_list(const std::string& name, const std::string& text) {
  write_alone(name, text.data(), text.size());
}

void write_sheet_with_frames(const std::string& sheet, const std::vector<std::uint8_t>& sheet_bytes,
                             const std::string& frames, const std::string& frames_text) {
  // This comes before either way of writing, since with one file for both the list would take the
  // place of the sheet.
  if (same_file(sheet, frames)) {
    fail(frames, "is the sheet itself; the frame list needs a file of its own");
  }
  if (ConversionInPlace::output(sheet) != nullptr) {
    // The sheet's file is locked by this run already: a second replacement
    // of it would wait on that lock for ever.
    write_alone(sheet, sheet_bytes.data(), sheet_bytes.size());
    write_alone(frames, frames_text.data(), frames_text.size());
    return;
  }
  base::FileSet set;
  add_member(set, sheet, sheet_bytes.data(), sheet_bytes.size(), sheet);
  add_member(set, frames, frames_text.data(), frames_text.size(), sheet);
  if (!set.commit()) {
    fail_file_system(set.failed_target(), "could not be written: " + set.reason(),
                     set.failure().error_number());
  }
  // Both files are already in place here, so a leftover is a warning and not a failure.
  if (!set.left_behind().empty()) {
    warn((std::filesystem::path(sheet).parent_path() / set.left_behind()).string(),
         "the sheet and its frame list are in place, but this hidden file of the run could not "
         "be removed (" +
             set.left_behind_failure().text() + "); the next set written in the folder removes it");
  }
}

}  // namespace celconv
