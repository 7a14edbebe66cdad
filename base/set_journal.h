// The journal of a set of files being written: one file in the set's folder,
// named kSetJournal, that gives the mark of the hidden names the set makes
// and, once all its members are complete, which file goes where. It is locked (flock) by
// the run writing it, so that two runs on one folder take turns, and the
// first thing a run does with a folder is to finish a journal that a run
// ended by SIGKILL (or a crash) left there, before it reads or writes a set:
//
// - without its commit line, the set was not placed yet: the hidden names
//   with its mark are removed, and the folder holds the old set;
// - with it, when every member's new file is still there (at its name or
//   under its temporary), the renames are done again and the old copies
//   kept aside removed: the new set; otherwise (a run ended while putting
//   the old set back) every old copy is put back: the old set.
//
// A member is renamed or removed only while its name holds the very file
// (inode) the journal recorded for it, and only a journal of the running user's own,
// writable by no one else, is followed at all.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/failure.h"

namespace base {

inline constexpr char kSetJournal[] = ".rasterkit-set";

class SetJournal {
 public:
  struct Member {
    std::string entry;  // the target's name in the folder
    std::string temp;   // the new file's temporary name
    std::string kept;   // the old file's second name; empty when there was none
    ino_t new_ino = 0;
    ino_t old_ino = 0;
  };
  struct Record {
    std::string id;  // in every hidden name the set makes
    bool committed = false;
    std::vector<Member> members;
  };

  SetJournal() = default;
  SetJournal(const SetJournal&) = delete;
  SetJournal& operator=(const SetJournal&) = delete;
  ~SetJournal() { abandon(); }

  // Finishes whatever journal the folder `dir_fd` holds, then makes this
  // run's own, locked and registered for removal by a signal.
  bool open(int dir_fd, Failure& why);
  bool is_open() const { return fd_ >= 0; }

  // The hidden names of a member's temporary and of the copy of the file it
  // replaces: ".NAME.ID" and ".NAME.ID.old", ID random for each set and
  // written in the journal first, so that the next run finds what this one
  // made by the name alone.
  std::string temporary_name(const std::string& entry) const;
  std::string kept_name(const std::string& entry) const;
  // Writes where every member goes and the commit line, and syncs the
  // journal and the folder: from here on the set is the new one.
  bool commit(const std::vector<Member>& members, Failure& why);

  // The set is in place and nothing is left: the journal goes.
  bool remove(Failure& why);
  // Something could not be removed or put back: the journal stays for the
  // next run to finish, no longer removed by a signal.
  void keep();
  // Puts the old set back after a commit whose renames failed; false when a
  // step failed, the journal then kept.
  bool roll_back(Failure& why);
  // Before the commit: removes the hidden names still there, and the journal.
  void abandon();

 private:
  void close_journal();
  std::string header();
  bool append(const std::string& line, Failure& why);

  int dir_fd_ = -1;  // borrowed from the set
  int fd_ = -1;
  void* cleanup_ = nullptr;
  Record record_;
};

// Finishes the journal that the folder holds, if any; true when there was
// none or it was finished. A journal locked by a live run is waited for.
bool finish_journal(int dir_fd, Failure& why);

// The same for the folder named `folder`, as the first step of a tool that
// reads or writes a set there. A folder that does not exist holds none.
bool finish_interrupted_set(const std::string& folder, Failure& why);

}  // namespace base
