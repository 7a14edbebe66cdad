// A set of outputs written together, such as a sprite set's numbered files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/file_replace.h"

namespace base {

// A set of outputs that appear together or not at all: every member is
// written beside its target first, and only when all are complete is any
// renamed into place. When a rename fails, the members already renamed are
// put back as they were.
class FileSet {
 public:
  FileSet();
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  ~FileSet();

  // Adds a member for `target`, begun as `kind`; nullptr, with reason() set,
  // when begin refused it. The reference stays valid until commit or abandon.
  FileReplacement* add(const char* target, Target kind = Target::kOwnEntry);

  bool commit();
  void abandon();

  const Failure& failure() const { return failure_; }
  std::string reason() const { return failure_.text(); }
  // The target of the member that failed, for messages.
  const std::string& failed_target() const { return failed_target_; }

 private:
  std::vector<std::unique_ptr<FileReplacement>> members_;
  std::vector<std::string> targets_;
  Failure failure_;
  std::string failed_target_;
};
}  // namespace base
