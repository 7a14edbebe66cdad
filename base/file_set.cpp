#include "base/file_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/folder_entries.h"
#include "base/locate.h"
#include "base/temp_cleanup.h"

namespace base {

namespace {

// Every member's content on the disk at once: the file system of the set's
// folder synced (where there is no syncfs, everything is). The folder's
// own descriptor may be a path-only one, which syncfs refuses, so the
// folder is opened for reading for it.
bool sync_file_system(int dir_fd) {
#ifdef __linux__
  const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = syncfs(fd) == 0;
  const int e = errno;
  close(fd);
  errno = e;
  return synced;
#else
  (void)dir_fd;
  sync();
  return true;
#endif
}

}  // namespace

FileSet::FileSet() = default;
FileSet::FileSet(SetSync sync) : sync_(sync) {}
FileSet::~FileSet() {
  abandon();
}

bool FileSet::fail(const Failure& why, const std::string& target) {
  failure_ = why;
  failed_target_ = target;
  abandon();
  return false;
}

// The folder of the first member, and the journal in it.
bool FileSet::start(const char* target, Target kind) {
  // A write at the size limit must fail, not end the run, before the first
  // temporary is made.
  catch_ending_signals();
  Located where;
  Failure why;
  const bool follow = kind == Target::kExisting || kind == Target::kExistingOrNew;
  if (!locate(target, follow, where, why)) return fail(why, target);
  dir_fd_ = where.dir_fd;
  if (!journal_.open(dir_fd_, why)) return fail(why, target);
  return true;
}

// Every temporary takes the hidden name the journal's mark gives it, so
// that the next run finds it by its name alone.
bool FileSet::name_member(FileReplacement& m, Failure& why) {
  const std::string name = journal_.temporary_name(m.entry());
  if (m.temporary_name() == name) return true;
  if (m.temporary_unnamed() ? m.name_temporary(name) : m.rename_temporary(name)) return true;
  why = errno == EEXIST ? Failure::of(Refusal::kExists) : Failure::system(errno);
  return false;
}

FileReplacement* FileSet::add(const char* target, Target kind) {
  if (!journal_.is_open() && !start(target, kind)) return nullptr;
  // The member before is complete once the next is begun: finishing it now
  // closes its temporary, so that a set of thousands holds few descriptors.
  if (!members_.empty()) {
    FileReplacement& before = *members_.back();
    Failure why;
    if (!name_member(before, why)) {
      fail(why, targets_.back());
      return nullptr;
    }
    if (!before.finish()) {
      fail(before.failure(), targets_.back());
      return nullptr;
    }
    // A set is written, not read and changed: its members need no lock, and
    // a set of thousands must not hold a descriptor for each file it replaces.
    before.drop_lock();
  }
  auto member = std::make_unique<FileReplacement>();
  if (sync_ == SetSync::kOnce) member->leave_sync_to_set();
  if (!member->begin(target, kind)) {
    fail(member->failure(), target);
    return nullptr;
  }
  struct stat here, first;
  if (fstat(member->folder_fd(), &here) != 0 || fstat(dir_fd_, &first) != 0 ||
      !same_file(here, first)) {
    fail(Failure::system(EXDEV), target);
    return nullptr;
  }
  // A temporary named at once, where the file system has no unnamed ones.
  Failure why;
  if (!member->temporary_unnamed() && !name_member(*member, why)) {
    fail(why, target);
    return nullptr;
  }
  // Members in one folder share its descriptor.
  if (!members_.empty()) member->share_folder_with(*members_.back());
  members_.push_back(std::move(member));
  targets_.emplace_back(target);
  return members_.back().get();
}

bool FileSet::commit() {
  left_behind_.clear();
  left_why_ = {};
  for (std::size_t i = 0; i < members_.size(); ++i) {
    Failure why;
    if (!name_member(*members_[i], why)) return fail(why, targets_[i]);
    if (!members_[i]->finish()) return fail(members_[i]->failure(), targets_[i]);
  }
  if (members_.empty()) {
    abandon();
    return true;
  }
  if (sync_ == SetSync::kOnce && !sync_file_system(dir_fd_)) {
    return fail(Failure::system(errno), targets_.front());
  }
  // A signal waits until the set is all in place or all put back.
  const SignalsDeferred deferred;
  // Each file replaced keeps a second name until all are in place, so that
  // the old set can be put back; the journal notes it before it is made.
  std::vector<SetJournal::Member> records(members_.size());
  for (std::size_t i = 0; i < members_.size(); ++i) {
    FileReplacement& m = *members_[i];
    SetJournal::Member& r = records[i];
    r.entry = m.entry();
    r.temp = m.temporary_name();
    struct stat st;
    if (!m.temporary_still_named() ||
        fstatat(dir_fd_, r.temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      m.temporary_placed();  // someone else's file now: not ours to remove
      return fail(Failure::of(Refusal::kTemporaryTaken), targets_[i]);
    }
    r.new_ino = st.st_ino;
    if (!m.replaces_existing()) continue;
    if (fstatat(dir_fd_, r.entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return fail(Failure::system(errno), targets_[i]);
    }
    if (!S_ISREG(st.st_mode)) return fail(Failure::of(Refusal::kReplacedMeanwhile), targets_[i]);
    r.old_ino = st.st_ino;
    r.kept = journal_.kept_name(r.entry);
    if (link_in(dir_fd_, r.entry.c_str(), r.kept.c_str()) != 0) {
      return fail(Failure::system(errno), targets_[i]);
    }
#ifdef __EMSCRIPTEN__
    // There the second name is a copy (link_in), which stands for the old
    // file from now on; in one process's memory nothing came between.
    if (fstatat(dir_fd_, r.kept.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return fail(Failure::system(errno), targets_[i]);
    }
    r.old_ino = st.st_ino;
#else
    // The name changed hands between the look and the link.
    if (fstatat(dir_fd_, r.kept.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_ino != r.old_ino) {
      return fail(Failure::of(Refusal::kReplacedMeanwhile), targets_[i]);
    }
#endif
  }
  Failure why;
  if (!journal_.commit(records, why)) return fail(why, targets_.front());

  for (std::size_t i = 0; i < members_.size(); ++i) {
    FileReplacement& m = *members_[i];
    const SetJournal::Member& r = records[i];
    const bool placed = m.replaces_existing()
                            ? renameat(dir_fd_, r.temp.c_str(), dir_fd_, r.entry.c_str()) == 0
                            : rename_new(dir_fd_, r.temp, r.entry);
    if (!placed) {
      failure_ = errno == EEXIST ? Failure::of(Refusal::kExists) : Failure::system(errno);
      failed_target_ = targets_[i];
      // The old set back, or else the journal stays for the next run.
      Failure ignored;
      journal_.roll_back(ignored);
      abandon();
      return false;
    }
    m.temporary_placed();
  }
  sync_folder(dir_fd_);
  // The new set is in place: what follows only tidies up.
  for (const SetJournal::Member& r : records) {
    if (r.kept.empty() || unlinkat(dir_fd_, r.kept.c_str(), 0) == 0) continue;
    if (left_behind_.empty()) {
      left_behind_ = r.kept;
      left_why_ = Failure::system(errno);
    }
  }
  if (left_behind_.empty()) {
    if (!journal_.remove(why)) {
      left_behind_ = kSetJournal;
      left_why_ = why;
    }
  } else {
    journal_.keep();
  }
  abandon();  // only closes: every temporary now holds its target's name
  return true;
}

void FileSet::abandon() {
  for (auto& m : members_) m->abandon();
  members_.clear();
  targets_.clear();
  journal_.abandon();
  if (dir_fd_ >= 0) close(dir_fd_);
  dir_fd_ = -1;
}

}  // namespace base
