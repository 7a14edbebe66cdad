// The steps on entries of one folder that the single-file replacement and
// the sets of files share: hidden names, second names, exclusive renames.
#pragma once

#include <sys/stat.h>

#include <string>

namespace base {

bool same_file(const struct stat& a, const struct stat& b);

// ".name.XXXXXX" followed by `suffix`, a valid name however long `name` is.
std::string random_name(const std::string& entry, const char* suffix);

// Whether an unnamed temporary can later be given a name: through
// /proc/self/fd, which needs /proc.
bool can_name_unnamed();
// Gives the unnamed temporary `fd` the name `name` in `dir_fd`; false with
// EEXIST when the name is taken.
bool link_unnamed(int fd, int dir_fd, const std::string& name);

// A second name for `from` in the same folder, failing with EEXIST when `to`
// exists. emscripten's in-memory file system has no hard links (link fails
// with EMLINK), so there the second name is a copy, made as exclusively: it
// serves to put a replaced file back, and nothing else runs in that process.
int link_in(int dir_fd, const char* from, const char* to);

// Renames without replacing: false with EEXIST when `to` exists.
bool rename_new(int dir_fd, const std::string& from, const std::string& to);

void sync_folder(int dir_fd);

}  // namespace base
