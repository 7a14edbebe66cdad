/*
 * Turns a recorded failure into an errno value for callers that think in those terms, or into a
 * phrase for a message. Both switch on the refusal first, because it decides what the number
 * stored beside it means: an errno value for a system error or an unsynced folder, a lock kind for
 * a locked file. The phrase is built in two steps, the reason and then any temporary left behind.
 */
#include "base/failure.h"

#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "base/lock_wait.h"

namespace base {

// The caller passes errno in, so it must be taken before a cleanup call such as close can change
// it. A value of 0 still counts as failed, since the refusal is what marks a failure.
Failure Failure::system(int e) {
  return Failure{Refusal::kSystem, e, {}};
}

int Failure::error_number() const {
  switch (refusal) {
    case Refusal::kSystem:
      return error;
    case Refusal::kFolder:
      return EISDIR;
    case Refusal::kExists:
      return EEXIST;
    case Refusal::kLink:
    case Refusal::kProtectedSymlink:
      return ELOOP;
    case Refusal::kOthersFifo:
      return EACCES;
    case Refusal::kDanglingLink:
      return ENOENT;
    // The stored number is a lock kind here, so it must not be returned as an errno value.
    case Refusal::kLocked:
      return EWOULDBLOCK;
    case Refusal::kFolderNotSynced:
      return error;
    default:
      // Refusals with no errno equivalent end here, as does no failure at all, so 0 does not prove
      // success; failed() tells.
      return 0;
  }
}

namespace {

// An unknown kind, such as 0, adds no holder, giving "is locked by another program, still after
// ...".
std::string lock_text(int kind) {
  const std::string holder = kind == LOCK_SH   ? " (a shared lock: someone is reading it)"
                             : kind == LOCK_EX ? " (an exclusive lock: someone is writing it)"
                                               : "";
  return "is locked by another program" + holder + ", still after " +
         std::to_string(kLockWaitSeconds) + " seconds";
}

std::string reason_text(const Failure& f) {
  switch (f.refusal) {
    case Refusal::kNone:
      return "failed";
    case Refusal::kSystem:
      // errno 0 would read "Success": a failure with no reason known says so.
      return f.error != 0 ? std::strerror(f.error) : "failed";
    case Refusal::kNotRegular:
      return "is not a regular file";
    case Refusal::kFolder:
      return "is a folder, not a file";
    case Refusal::kProtectedSymlink:
      return "is a symbolic link in a sticky world-writable folder, owned by neither you nor "
             "the folder's owner; it is not followed";
    case Refusal::kLink:
      return "is a symbolic link; it is not written through";
    case Refusal::kDanglingLink:
      return "is a symbolic link to a file that does not exist";
    case Refusal::kExists:
      return "already exists";
    case Refusal::kTooLong:
      return "is longer than any file of its kind can be";
    case Refusal::kTemporaryTaken:
      return "could not be replaced: someone else replaced its temporary";
    case Refusal::kForeignJournal:
      return "holds the journal of an unfinished set written by another user; it is left alone";
    case Refusal::kBadJournal:
      return "holds the journal of an unfinished set that cannot be understood; it is left alone";
    case Refusal::kReplacedMeanwhile:
      return "was replaced again and again while waiting for it";
    case Refusal::kLocked:
      return lock_text(f.error);
    case Refusal::kOthersFifo:
      return "is a FIFO or device in a sticky world-writable folder, owned by neither you nor "
             "the folder's owner; it is not written";
    case Refusal::kFolderNotSynced:
      // Starting from a std::string makes each + join text; two bare literals could not be added.
      return std::string("holds the new content, but its folder could not be synced (") +
             (f.error != 0 ? std::strerror(f.error) : "failed") +
             "): after a crash the old file may be back";
  }
  // Reached only by a value outside the enumerators, as the switch has a case for each and no
  // default.
  return "failed";
}

}  // namespace

std::string Failure::text() const {
  std::string t = reason_text(*this);
  if (!left_behind.empty()) {
    t += "; its temporary " + left_behind + " was left beside it and could not be removed";
  }
  return t;
}

}  // namespace base
