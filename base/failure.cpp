#include "base/failure.h"

#include <cerrno>
#include <cstring>

namespace base {

Failure Failure::system(int e) {
  return Failure{Refusal::kSystem, e};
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
    case Refusal::kDanglingLink:
      return ENOENT;
    default:
      return 0;
  }
}

std::string Failure::text() const {
  switch (refusal) {
    case Refusal::kNone:
      return "failed";
    case Refusal::kSystem:
      // errno 0 would read "Success": a failure with no reason known says so.
      return error != 0 ? std::strerror(error) : "failed";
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
  }
  return "failed";
}

}  // namespace base
