#include "base/file_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/folder_entries.h"
#include "base/temp_cleanup.h"

namespace base {

FileSet::FileSet() = default;
FileSet::~FileSet() {
  abandon();
}

FileReplacement* FileSet::add(const char* target, Target kind) {
  // The member before is complete once the next is begun: finishing it now
  // closes its temporary, so that a set of thousands holds few descriptors.
  if (!members_.empty() && !members_.back()->finish()) {
    failure_ = members_.back()->failure();
    failed_target_ = targets_.back();
    abandon();
    return nullptr;
  }
  // A set is written, not read and changed: its members need no lock, and a
  // set of thousands must not hold a descriptor for each file it replaces.
  if (!members_.empty()) members_.back()->drop_lock();
  auto member = std::make_unique<FileReplacement>();
  if (!member->begin(target, kind)) {
    failure_ = member->failure();
    failed_target_ = target;
    abandon();
    return nullptr;
  }
  // Members in one folder share its descriptor.
  if (!members_.empty()) member->share_folder_with(*members_.back());
  members_.push_back(std::move(member));
  targets_.emplace_back(target);
  return members_.back().get();
}

bool FileSet::commit() {
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (!members_[i]->finish()) {
      failure_ = members_[i]->failure();
      failed_target_ = targets_[i];
      abandon();
      return false;
    }
  }
  // Each file replaced keeps a second name until all are in place, so that
  // a failed rename can put every one back as it was.
  std::vector<std::string> kept(members_.size());
  std::size_t placed = 0;
  // A signal waits until the set is all in place or all put back.
  const SignalsDeferred deferred;
  Failure why;
  for (; placed < members_.size(); ++placed) {
    FileReplacement& m = *members_[placed];
    const int dir = m.folder_fd();
    if (!m.temporary_still_named()) {
      m.temporary_placed();  // someone else's file now: not ours to remove
      why = Failure::of(Refusal::kTemporaryTaken);
      break;
    }
    if (m.replaces_existing()) {
      bool linked = false;
      for (int attempt = 0; !linked && attempt < 100; ++attempt) {
        kept[placed] = random_name(m.entry(), ".old");
        linked = link_in(dir, m.entry().c_str(), kept[placed].c_str()) == 0;
        if (!linked && errno != EEXIST) break;
      }
      if (!linked) {
        kept[placed].clear();
        why = Failure::system(errno);
        break;
      }
      if (renameat(dir, m.temporary_name().c_str(), dir, m.entry().c_str()) != 0) {
        why = Failure::system(errno);
        unlinkat(dir, kept[placed].c_str(), 0);
        kept[placed].clear();
        break;
      }
    } else if (!rename_new(dir, m.temporary_name(), m.entry())) {
      why = errno == EEXIST ? Failure::of(Refusal::kExists) : Failure::system(errno);
      break;
    }
    m.temporary_placed();
  }
  if (placed < members_.size()) {
    failure_ = why;
    failed_target_ = targets_[placed];
    for (std::size_t i = 0; i < placed; ++i) {
      FileReplacement& m = *members_[i];
      if (!kept[i].empty()) {
        renameat(m.folder_fd(), kept[i].c_str(), m.folder_fd(), m.entry().c_str());
      } else {
        unlinkat(m.folder_fd(), m.entry().c_str(), 0);
      }
    }
    abandon();
    return false;
  }
  for (std::size_t i = 0; i < members_.size(); ++i) {
    FileReplacement& m = *members_[i];
    if (!kept[i].empty()) unlinkat(m.folder_fd(), kept[i].c_str(), 0);
  }
  if (!members_.empty()) sync_folder(members_.back()->folder_fd());
  abandon();  // only closes: every temporary now holds its target's name
  return true;
}

void FileSet::abandon() {
  for (auto& m : members_) m->abandon();
  members_.clear();
  targets_.clear();
}

}  // namespace base
