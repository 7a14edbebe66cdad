// Finding the folder and entry that a path names, one component at a time,
// following symbolic links as the kernel's protected-symlinks rule allows.
// The folder is held open, so that what is made and renamed later lands in
// the folder that was checked, whatever happens to the path meanwhile.
#pragma once

#include <sys/stat.h>

#include <deque>
#include <string>

#include "base/failure.h"

namespace base {

struct Located {
  int dir_fd = -1;        // the folder holding the entry (O_PATH)
  std::string entry;      // the entry's name in it
  bool exists = false;    // whether the entry exists; st describes it when it does
  bool via_link = false;  // whether a link was followed to reach the entry
  struct stat st = {};
  // The entry is one of /proc's links to an open file that has no path (a
  // pipe, a socket: /dev/stdout of a pipeline): it can only be opened by
  // following it, and st describes what it leads to.
  bool to_pathless = false;
};

// The components of a path, empty ones (from "//" or a trailing "/") left out.
std::deque<std::string> path_components(const std::string& path);

// Opens the folder `name` in `at` for lookups alone, never through a link:
// a link put in its place is refused (ELOOP).
int open_folder(int at, const char* name);

// How many links one walk follows before it gives up (ELOOP), as the kernel's
// own walk.
inline constexpr int kMaxLinks = 40;

// Whether following the link described by `link` in the folder `dir_fd` is
// allowed: not when the folder is sticky and world-writable and the link
// belongs to neither the user nor the folder's owner.
bool may_follow(int dir_fd, const struct stat& link);

// Walks `path`. With follow_last, a link as the last component is followed
// like any other; without, it is the entry itself. False with `why` set when
// a component is missing, is not a folder, may not be searched or followed.
// On success the caller owns out.dir_fd.
bool locate(const char* path, bool follow_last, Located& out, Failure& why);

}  // namespace base
