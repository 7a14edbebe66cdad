// Writing a whole output by name, as the library's writers do: a regular
// file, existing or new, is replaced whole or not at all (file_replace.h);
// a device or a FIFO is written in place, since it cannot be replaced and
// what it does with the bytes is its own affair.
//
// In place means the very device or FIFO that the path leads to, found by
// the same walk as a replacement (locate.h): a link that the
// protected-symlinks rule forbids is not followed, the last entry is opened
// without following a link (so a link put there since is refused), and
// what was opened must be what the walk found. A FIFO or device that
// another user owns in a sticky world-writable folder is refused, as the
// kernel's protected-FIFO rule would refuse a creating open of it. A FIFO
// that no program reads is refused at once (ENXIO) rather than waited on.
// A name that leads through /proc to a pipe or socket with no path of its
// own (/dev/stdout of a pipeline) is written like a FIFO.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "base/failure.h"
#include "base/locate.h"

namespace base {

// Opens for writing the device or FIFO that `where` describes. The
// descriptor blocks as usual. -1 with `why` on failure; kReplacedMeanwhile
// when the entry is no longer what the walk found.
int open_in_place(const Located& where, Failure& why);

// Makes the pieces, in order, the whole content of `name`. False, with
// `why`, when nothing could be written whole; a regular file is then as it
// was, and a device or FIFO may have taken some of the bytes.
bool write_whole(const char* name, std::initializer_list<std::span<const std::uint8_t>> pieces,
                 Failure& why);

}  // namespace base
