// What a replacement takes over from the file it replaces: owner and group
// where the user may give them, permission bits, access ACL and extended
// attributes, without ever opening the file wider than it was.
#pragma once

#include <sys/stat.h>

#include "base/failure.h"

namespace base {

// Gives the new file `to` what `from` (described by `was`) had. False, with
// `why`, when the ACL or a user attribute could not be set.
bool take_over_metadata(int from, const struct stat& was, int to, Failure& why);

}  // namespace base
