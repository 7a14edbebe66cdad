// Replacing a user's file without ever leaving it truncated, half-written,
// wider open than it was, or written through a link planted by someone else.
//
//   base::FileReplacement out;
//   if (!out.begin(name)) fail(out.reason());  // locked, may be written, temporary made
//   out.read_original(bytes, limit);            // what the file holds now, if needed
//   out.write_all(data, n) ...                  // or hand out.fd() to a writer
//   if (!out.commit()) fail(out.reason());      // synced and renamed over the original
//
// What a target may be (Target):
//   kExisting       an existing regular file; a symbolic link is followed and
//                   the file it names is replaced, the link staying a link.
//   kExistingOrNew  the same, or a name that does not exist yet, created in
//                   its folder with the mode a plain creation would give it.
//                   When another run creates the name first, the commit
//                   replaces that file in turn, under its lock.
//   kNew            a name that does not exist: one that does, even as a
//                   link leading nowhere, is refused, at commit as at begin.
//   kOwnEntry       an existing regular file or a new one, but never a link:
//                   the members of a numbered set of outputs.
//
// The guarantees:
// - The new content goes to a temporary created exclusively in the target's
//   folder (unnamed where the file system allows, else a fresh hidden name),
//   and is written, synced and closed through the descriptor that created
//   it; nothing is reopened by name. The rename stays within one file system
//   and is atomic: a reader, or a run killed at any moment, sees the old file
//   or the whole new one, and a commit replaces the file the run locked.
// - The path is walked one component at a time, as the kernel's
//   protected-symlinks rule would: a link in a sticky, world-writable folder
//   is followed only when it belongs to the user or to the folder's owner.
// - A replaced file keeps its owner and group where the user may give them,
//   its permission bits, its access ACL and its extended attributes. It never
//   gains a permission: when the owner or group cannot be kept, the set-id
//   bits are dropped (as an in-place write by another user would drop them)
//   and the new group gets no more than everyone else had.
// - begin takes an exclusive advisory lock (flock) on the file and checks that
//   the locked file is still the one holding the name, so that two runs of
//   the kit that read, change and rewrite one file take turns and neither
//   change is lost. The lock lasts until commit or abandon. Another
//   program's lock is waited for no longer than lock_wait.h says; then
//   begin fails with kLocked, naming the kind of lock in the way.
// - A file the user may not write, or a name that is not a regular file (a
//   folder, a FIFO, a device), is refused at once, before anything is made,
//   and so is a file in an append-only folder, which no rename may replace.
// - A temporary that cannot be removed after a failure is named in it
//   (Failure::left_behind). A failing sync of the folder after the rename
//   fails the commit with kFolderNotSynced: the new content is in place.
// - SIGINT, SIGTERM and SIGHUP remove a temporary that has a name and then
//   end the run as the signal would (see temp_cleanup.h).
//
// A rewrite gives the file a new inode: other hard links to it keep the old
// content.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"

namespace base {

enum class Target { kExisting, kExistingOrNew, kNew, kOwnEntry };

class FileReplacement {
 public:
  FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  FileReplacement(FileReplacement&&) noexcept;
  FileReplacement& operator=(FileReplacement&&) noexcept;
  ~FileReplacement();

  // Prepares to replace or create `target`. False, with reason() saying why,
  // when it may not be written as `kind` allows or no temporary can be made.
  bool begin(const char* target, Target kind = Target::kExisting);
  bool begin_or_create(const char* target) { return begin(target, Target::kExistingOrNew); }

  // Whether begin found a file to replace (else the commit creates one).
  bool replaces_existing() const;

  // Reads the locked original through its descriptor: at most `limit` bytes.
  // When it holds more, `longer` (if given) is set and the first `limit`
  // bytes are kept; without `longer` that fails (kTooLong).
  bool read_original(std::vector<std::uint8_t>& bytes, std::size_t limit, bool* longer = nullptr);

  // The temporary's descriptor, for writers that take one; -1 before begin.
  int fd() const;

  // Appends bytes to the temporary through its descriptor.
  bool write_all(const void* data, std::size_t size);

  // Gives the temporary the original's owner, mode, ACL and attributes, syncs
  // and closes it, and renames it into place (atomically, or not at all).
  bool commit();

  // Drops the temporary and the lock; the original stays as it was.
  void abandon();

  // Why the last step failed; reason() is its text, never "Success".
  const Failure& failure() const;
  std::string reason() const { return failure().text(); }

 private:
  friend class FileSet;
  struct State;
  // The first half of commit: everything up to the rename, after which the
  // temporary has a name of its own in the target's folder.
  bool finish();
  // What a set needs to rename its finished members itself.
  int folder_fd() const;
  const std::string& entry() const;
  const std::string& temporary_name() const;
  // Whether the temporary's name still holds the file this run wrote.
  bool temporary_still_named() const;
  // The temporary now holds the target's name: it is no longer ours to remove.
  void temporary_placed();
  // Closes the original, and with it the lock (a set needs neither).
  void drop_lock();
  // finish no longer syncs the temporary: the set syncs the file system
  // once, before its commit line, for all its members.
  void leave_sync_to_set();
  // Shares `other`'s folder descriptor when both are in one folder.
  void share_folder_with(FileReplacement& other);
  // Whether the temporary is still unnamed, and giving it `name` (false,
  // with errno, when the name is taken), so that the set notes each name
  // before it is made.
  bool temporary_unnamed() const;
  bool name_temporary(const std::string& name);
  // Moves a named temporary to `name`, which must not exist.
  bool rename_temporary(const std::string& name);
  std::unique_ptr<State> s_;
};

// Whether a refusal of begin means that the name cannot be opened as a file
// at all (missing, a folder, a FIFO, a link that may not be followed), so
// that reading it would fail as well. Other failures concern writing alone.
bool cannot_be_opened(const Failure& f);

// The first step of an in-place tool: begins the replacement of `name` and
// reads what it holds (at most `limit` bytes; `longer` tells whether more
// follow). kLocked: ready to be rewritten. kNotWritable: begin refused for a
// reason of writing alone; the file was read all the same, so that a tool
// can judge its content first, as it would before writing in place.
// kCannotOpen: neither begun nor read (out.failure() or `why` says why).
enum class Rewrite { kLocked, kNotWritable, kCannotOpen };
Rewrite begin_rewrite(FileReplacement& out, const char* name, std::size_t limit,
                      std::vector<std::uint8_t>& bytes, bool& longer, Failure& why);

}  // namespace base
