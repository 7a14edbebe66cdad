// Why a file operation failed: a system error or one of the kit's own
// refusals, with a text for messages that never reads "Success".
#pragma once

#include <string>

namespace base {

enum class Refusal {
  kNone,               // not failed
  kSystem,             // `error` holds the errno value
  kNotRegular,         // a FIFO, device or socket where a regular file is needed
  kFolder,             // a folder where a file is needed
  kProtectedSymlink,   // a link in a sticky world-writable folder, of another user
  kLink,               // a symbolic link where none may be followed
  kDanglingLink,       // a link to a name that does not exist
  kExists,             // a new file's name already taken
  kTooLong,            // more bytes than the reader can need
  kReplacedMeanwhile,  // the name kept changing hands while waiting for the lock
  kTemporaryTaken,     // someone else put another file under the temporary's name
  kOthersFifo,         // a FIFO or device of another user in a sticky world-writable folder
  kLocked,             // another program held a lock on the file for the whole wait;
                       // `error` is LOCK_SH or LOCK_EX, the kind it held (0: not known)
  kFolderNotSynced,    // the new content is in place, but syncing its folder failed
                       // with `error`: a crash could still bring back the old file
  kForeignJournal,     // a set's journal in the folder that another user's run left
  kBadJournal,         // a set's journal that cannot be understood
};

struct Failure {
  Refusal refusal = Refusal::kNone;
  int error = 0;
  // A temporary of the failed step that could not be removed, named so that
  // its owner can remove it; empty when nothing was left.
  std::string left_behind = {};

  static Failure system(int e);
  static Failure of(Refusal r) { return Failure{r, 0, {}}; }
  bool failed() const { return refusal != Refusal::kNone; }
  // "Permission denied", "is a symbolic link in a sticky folder ...": a
  // phrase that reads after a file's name. An errno of 0 gives "failed".
  std::string text() const;
  // The errno value that says the same, for callers that report in errno's
  // terms (EISDIR for a folder, EEXIST for a name taken); 0 when none does.
  int error_number() const;
};

}  // namespace base
