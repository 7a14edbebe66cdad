// A set of outputs written together, such as a sprite set's numbered files,
// that a run leaves as the old set or the new one whatever ends it.
//
//   base::FileSet set;
//   for (...) {
//     base::FileReplacement* m = set.add(name);  // nullptr: set.reason()
//     m->write_all(bytes, n);
//   }
//   if (!set.commit()) fail(set.failed_target(), set.reason());
//
// All members are in one folder. How the set stays whole:
// - Every member is written to a temporary beside its target, synced, and
//   given a hidden name; only when all are complete is any renamed in.
// - The set keeps a journal in the folder (set_journal.h), locked for as
//   long as the set is written, that notes each hidden name before it is
//   made. Before the first rename the journal gets, and syncs, the list of
//   where each member goes and where each replaced file was kept aside (a
//   second, hidden name). The renames follow; then the copies kept aside go,
//   and the journal last.
// - A failure at any step before the last rename puts the old set back and
//   removes every hidden name. A signal that ends the run by default (see
//   temp_cleanup.h) is held while the set is being renamed in, and otherwise
//   removes the hidden names and the journal: the folder holds the old set.
// - SIGKILL, or a crash, at any moment leaves the old set, the new set, or
//   the journal with the hidden names; a FileSet on that folder, and
//   finish_interrupted_set, finish such a journal before anything else: the
//   hidden names go and the folder holds the old set, or the new one when
//   the journal had committed to it. A power cut after the commit line was
//   synced leaves the same; one before it may leave hidden names behind.
// - Two sets into one folder take turns, each waiting for the other's lock.
//
// With SetSync::kOnce the members' temporaries are not synced one by one:
// the set syncs their file system once (syncfs) when all are complete,
// before the journal's commit line, so that a set of thousands costs one
// sync instead of thousands. A failing sync fails the commit with the old
// set in place, as any other failure before the commit line does.
//
// A copy kept aside that cannot be removed at the end (a failing disk) does
// not undo a set already in place: commit succeeds, left_behind() names it,
// and the journal stays so that the next run in the folder removes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/file_replace.h"
#include "base/set_journal.h"

namespace base {

enum class SetSync { kEachMember, kOnce };

class FileSet {
 public:
  FileSet();
  explicit FileSet(SetSync sync);
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  ~FileSet();

  // Adds a member for `target`, begun as `kind`; nullptr, with reason() set,
  // when begin refused it. The reference stays valid until commit or abandon.
  // The first member finishes a journal left in the folder and starts this
  // set's own; a member in another folder than the first is refused.
  FileReplacement* add(const char* target, Target kind = Target::kOwnEntry);

  bool commit();
  void abandon();

  const Failure& failure() const { return failure_; }
  std::string reason() const { return failure_.text(); }
  // The target of the member that failed, for messages.
  const std::string& failed_target() const { return failed_target_; }

  // After a commit: a hidden name in the folder that could not be removed,
  // and why; empty when nothing was left.
  const std::string& left_behind() const { return left_behind_; }
  const Failure& left_behind_failure() const { return left_why_; }

 private:
  bool fail(const Failure& why, const std::string& target);
  bool start(const char* target, Target kind);
  bool name_member(FileReplacement& m, Failure& why);

  SetSync sync_ = SetSync::kEachMember;
  std::vector<std::unique_ptr<FileReplacement>> members_;
  std::vector<std::string> targets_;
  int dir_fd_ = -1;
  SetJournal journal_;
  Failure failure_;
  std::string failed_target_;
  std::string left_behind_;
  Failure left_why_;
};

}  // namespace base
