// Making a folder and the folders above it, as `mkdir -p` does, one
// component at a time: each is opened as a folder without following a link
// and the next is made in it through that descriptor, so that a link swapped
// in along the way is never made through. A link that is there already is
// followed only as the kernel's protected-symlinks rule allows (locate.h),
// and only to a folder that exists.
#pragma once

#include <sys/types.h>

#include <string>

#include "base/failure.h"

namespace base {

// Makes `path` a folder, with the folders missing above it, each with `mode`
// less the umask; a folder already there is fine. False with `why` set and
// `component` naming the component at fault (when given).
bool make_folders(const char* path, mode_t mode, Failure& why, std::string* component = nullptr);

}  // namespace base
