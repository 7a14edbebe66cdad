#include "base/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/bounded_read.h"
#include "base/file_metadata.h"
#include "base/folder_entries.h"
#include "base/locate.h"
#include "base/lock_wait.h"
#include "base/temp_cleanup.h"
#include "base/write_fully.h"

namespace base {
namespace {

// How often the name may change hands under a waiting run before it gives
// up: each round means another run replaced the file meanwhile.
constexpr int kLockRounds = 10000;

// A folder descriptor that several members of a set may share.
struct Folder {
  int fd = -1;
  explicit Folder(int f) : fd(f) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (fd >= 0) close(fd);
  }
};

// Syncs the folder, so that a rename in it outlives a crash: 0, or the
// error of the sync. A folder that cannot be opened for it (one the user
// may write but not list) or a file system that cannot sync folders has
// nothing to report.
int folder_sync_error(int dir_fd) {
  const int d = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return 0;
  const int e = fsync(d) == 0 ? 0 : errno;
  close(d);
  return e == EINVAL || e == EROFS ? 0 : e;
}

// Whether entries of the folder may be added but never removed or renamed
// (chattr +a): a file in it cannot be replaced, and a temporary given a
// name there could never be removed again.
bool append_only(int dir_fd) {
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
  const int d = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return false;
  int flags = 0;
  const bool yes = ioctl(d, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
  close(d);
  return yes;
#else
  (void)dir_fd;
  return false;
#endif
}

// What opening and locking the file that holds a name came to.
enum class Held { kLocked, kChanged, kFailed };

}  // namespace

struct FileReplacement::State {
  std::shared_ptr<Folder> folder;
  std::string entry;
  Target kind = Target::kExisting;
  bool replacing = false;
  int orig_fd = -1;  // the locked original, when replacing
  struct stat orig = {};
  int temp_fd = -1;
  bool unnamed = false;   // an O_TMPFILE that has no name yet
  std::string temp_name;  // the temporary's name in the folder, once it has one
  void* cleanup = nullptr;
  struct stat temp = {};  // the temporary, to know it again by its name
  bool finished = false;
  bool sync_left_to_set = false;  // the set syncs the file system once instead
  Failure failure;
  std::string left_behind;  // a temporary that could not be removed

  bool fail(Failure f) {
    failure = f;
    if (!left_behind.empty()) failure.left_behind = left_behind;
    left_behind.clear();
    return false;
  }
  bool fail_errno() { return fail(Failure::system(errno)); }

  void give_name(std::string name) {
    temp_name = std::move(name);
    cleanup = remember_temporary(folder->fd, temp_name);
  }
  void drop_name() {
    if (temp_name.empty()) return;
    if (unlinkat(folder->fd, temp_name.c_str(), 0) != 0 && errno != ENOENT) {
      left_behind = temp_name;  // told in the failure, so that someone can remove it
    }
    forget_temporary(cleanup);
    cleanup = nullptr;
    temp_name.clear();
  }
  // The new content holds the name: the folder is synced so that the rename
  // outlives a crash, and all is let go. A failing sync is told, for the
  // change may not last, though the content is in place.
  bool placed() {
    const int e = folder_sync_error(folder->fd);
    release();
    return e == 0 || fail(Failure{Refusal::kFolderNotSynced, e, {}});
  }
  // The temporary is now the target: its name is no longer ours to remove.
  void name_taken() {
    forget_temporary(cleanup);
    cleanup = nullptr;
    temp_name.clear();
  }
  void release() {
    if (temp_fd >= 0) close(temp_fd);
    temp_fd = -1;
    drop_name();
    if (orig_fd >= 0) close(orig_fd);  // and with it the lock
    orig_fd = -1;
    finished = false;
    replacing = false;
    unnamed = false;
    folder.reset();
  }

  // Opens the regular file that holds the entry, for writing, and
  // locks it. kChanged when another run replaced it while this one waited:
  // the lock is then on the old file, and the name must be looked up again.
  Held open_and_lock() {
    // Opening for writing asks the kernel whether the user may write it, so
    // that root, ACLs and read-only mounts are judged as an in-place write
    // would be. Without blocking, and never through a link: the entry was
    // a regular file a moment ago and must still be one.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(folder->fd, entry.c_str(), O_RDWR | flags);
    if (fd < 0 && errno == EACCES) fd = openat(folder->fd, entry.c_str(), O_WRONLY | flags);
    if (fd < 0) {
      fail(errno == ELOOP ? Failure::of(Refusal::kLink) : Failure::system(errno));
      return Held::kFailed;
    }
    struct stat st;
    const bool seen = fstat(fd, &st) == 0;
    if (!seen || !S_ISREG(st.st_mode)) {
      const Failure f = seen ? Failure::of(Refusal::kNotRegular) : Failure::system(errno);
      close(fd);
      fail(f);
      return Held::kFailed;
    }
    Failure why;
    if (!lock_exclusive(fd, why)) {
      close(fd);
      fail(why);
      return Held::kFailed;
    }
    struct stat holder;
    if (fstatat(folder->fd, entry.c_str(), &holder, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(holder, st)) {
      close(fd);
      return Held::kChanged;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    orig_fd = fd;
    orig = st;
    replacing = true;
    return Held::kLocked;
  }

  // A new file's name was taken, between begin and commit, by a file that
  // another run created: as if this run had come second, it replaces that
  // file, in turn. Only a regular file is taken over, never a link or any
  // other kind of entry, and only under its lock.
  bool take_turn_after_creator() {
    for (int round = 0; round < kLockRounds; ++round) {
      struct stat st;
      if (fstatat(folder->fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;  // gone again: created as planned
        return fail(Failure::system(errno));
      }
      if (!S_ISREG(st.st_mode)) return fail(Failure::of(Refusal::kExists));
      const Held held = open_and_lock();
      if (held == Held::kLocked) return true;
      if (held == Held::kFailed) return false;
    }
    return fail(Failure::of(Refusal::kReplacedMeanwhile));
  }
};

FileReplacement::FileReplacement() : s_(std::make_unique<State>()) {}
FileReplacement::FileReplacement(FileReplacement&&) noexcept = default;
FileReplacement& FileReplacement::operator=(FileReplacement&&) noexcept = default;
FileReplacement::~FileReplacement() {
  if (s_) abandon();
}

bool FileReplacement::begin(const char* target, Target kind) {
  abandon();
  State& s = *s_;
  s.failure = {};
  s.left_behind.clear();
  s.kind = kind;
  const bool follow = kind == Target::kExisting || kind == Target::kExistingOrNew;

  // Find the file and lock it; when another run replaced it while this one
  // waited, the lock is on the old file, so start over with the new one.
  for (int round = 0;; ++round) {
    if (round == kLockRounds) return s.fail(Failure::of(Refusal::kReplacedMeanwhile));
    Located where;
    Failure why;
    if (!locate(target, follow, where, why)) return s.fail(why);
    s.folder = std::make_shared<Folder>(where.dir_fd);
    s.entry = where.entry;
    if (!where.exists) {
      if (kind == Target::kExisting) return s.fail(Failure::system(ENOENT));
      if (where.via_link) return s.fail(Failure::of(Refusal::kDanglingLink));
      s.replacing = false;
      break;
    }
    const mode_t type = where.st.st_mode & S_IFMT;
    if (kind == Target::kNew) return s.fail(Failure::of(Refusal::kExists));
    if (type == S_IFLNK) return s.fail(Failure::of(Refusal::kLink));
    if (type == S_IFDIR) return s.fail(Failure::of(Refusal::kFolder));
    if (type != S_IFREG) return s.fail(Failure::of(Refusal::kNotRegular));

    const Held held = s.open_and_lock();
    if (held == Held::kFailed) return false;
    if (held == Held::kLocked) break;
    s.folder.reset();
  }
  // Such a folder lets no file be replaced: refused before anything is made.
  if (s.replacing && append_only(s.folder->fd)) {
    s.release();
    return s.fail(Failure::system(EPERM));
  }

  // The temporary: unnamed where the file system allows, so that no one
  // can reach it and no end of the run can leave it behind. A replacement
  // starts private and takes the original's mode at commit; a new file gets
  // what a plain creation would give it (umask, the folder's default ACL).
  const mode_t mode = s.replacing ? 0600 : 0666;
#ifdef O_TMPFILE
  if (can_name_unnamed()) {
    s.temp_fd = openat(s.folder->fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    s.unnamed = s.temp_fd >= 0;
  }
#endif
  for (int attempt = 0; s.temp_fd < 0 && attempt < 100; ++attempt) {
    // Named and registered for removal as one step, as far as a signal sees.
    const SignalsDeferred deferred;
    const std::string name = random_name(s.entry, "");
    s.temp_fd = openat(s.folder->fd, name.c_str(),
                       O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
    if (s.temp_fd >= 0) {
      s.give_name(name);
    } else if (errno != EEXIST) {
      const Failure f = Failure::system(errno);
      s.release();
      return s.fail(f);
    }
  }
  if (s.temp_fd < 0) {
    s.release();
    return s.fail(Failure::system(EEXIST));
  }
  return true;
}

bool FileReplacement::replaces_existing() const {
  return s_->replacing;
}

bool FileReplacement::read_original(std::vector<std::uint8_t>& bytes, std::size_t limit,
                                    bool* longer) {
  State& s = *s_;
  bytes.clear();
  if (s.orig_fd < 0) return s.fail(Failure::system(EBADF));
  // From the start however often it is asked for.
  if (lseek(s.orig_fd, 0, SEEK_SET) != 0) return s.fail_errno();
  Failure why;
  if (!read_at_most(s.orig_fd, s.orig, limit, bytes, why, longer)) {
    // A file the user may write but not read was opened for writing only.
    if (why.refusal == Refusal::kSystem && why.error == EBADF) why = Failure::system(EACCES);
    return s.fail(why);
  }
  return true;
}

int FileReplacement::fd() const {
  return s_->temp_fd;
}

bool FileReplacement::write_all(const void* data, std::size_t size) {
  State& s = *s_;
  if (s.temp_fd < 0 || s.finished) return s.fail(Failure::system(EBADF));
  Failure why;
  if (write_fully(s.temp_fd, data, size, why)) return true;
  // The temporary goes at once, so that the failure can tell of one that
  // could not be removed.
  abandon();
  return s.fail(why);
}

bool FileReplacement::finish() {
  State& s = *s_;
  if (s.finished) return true;
  if (s.temp_fd < 0) return s.fail(Failure::system(EBADF));
  Failure why;
  if (s.replacing && !take_over_metadata(s.orig_fd, s.orig, s.temp_fd, why)) {
    abandon();
    return s.fail(why);
  }
  if (!s.sync_left_to_set && fsync(s.temp_fd) != 0) {
    const Failure f = Failure::system(errno);
    abandon();
    return s.fail(f);
  }
  if (s.unnamed) {
    const SignalsDeferred deferred;  // named and registered as one step
    std::string name;
    bool named = false;
    for (int attempt = 0; !named && attempt < 100; ++attempt) {
      name = random_name(s.entry, "");
      named = link_unnamed(s.temp_fd, s.folder->fd, name);
      if (!named && errno != EEXIST) break;
    }
    if (!named) {
      const Failure f = Failure::system(errno);
      abandon();
      return s.fail(f);
    }
    s.give_name(name);
    s.unnamed = false;
  }
  // Known by its inode from now on, to tell it from anything put under its
  // name meanwhile.
  if (fstat(s.temp_fd, &s.temp) != 0) {
    const Failure f = Failure::system(errno);
    abandon();
    return s.fail(f);
  }
  const int fd = s.temp_fd;
  s.temp_fd = -1;
  if (close(fd) != 0) {
    const Failure f = Failure::system(errno);
    abandon();
    return s.fail(f);
  }
  s.finished = true;
  return true;
}

bool FileReplacement::commit() {
  State& s = *s_;
  if (s.temp_fd < 0 && !s.finished) return s.fail(Failure::system(EBADF));
  // A new file with an unnamed temporary gets its name in one step, which
  // fails when the name has been taken meanwhile: never through a link.
  if (!s.replacing && s.unnamed) {
    Failure why;
    if (fsync(s.temp_fd) != 0) {
      why = Failure::system(errno);
    } else if (link_unnamed(s.temp_fd, s.folder->fd, s.entry)) {
      return s.placed();
    } else if (errno != EEXIST) {
      why = Failure::system(errno);
    } else if (s.kind != Target::kExistingOrNew) {
      why = Failure::of(Refusal::kExists);
    } else if (!s.take_turn_after_creator()) {
      why = s.failure;
    }
    if (why.failed()) {
      abandon();
      return s.fail(why);
    }
    // Either the other file is locked and is replaced below, or the name
    // is free again and the temporary is renamed to it.
  }
  // A new file's temporary stays open past finish, for it may yet have to
  // take over the metadata of a file created under its name meanwhile.
  struct Kept {
    int fd = -1;
    ~Kept() {
      if (fd >= 0) close(fd);
    }
  } kept;
  if (!s.replacing && s.kind == Target::kExistingOrNew && !s.finished) kept.fd = dup(s.temp_fd);
  if (!finish()) return false;
  for (;;) {
    // In a folder that others may write, the name could now hold a file of
    // theirs; it is not renamed into place. One that cannot be looked at is
    // not known to be someone else's: it is removed, and the error told.
    struct stat named;
    if (fstatat(s.folder->fd, s.temp_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
      const int e = errno;
      if (e == ENOENT) s.name_taken();
      abandon();
      return s.fail(e == ENOENT ? Failure::of(Refusal::kTemporaryTaken) : Failure::system(e));
    }
    if (!same_file(named, s.temp)) {
      s.name_taken();  // not ours to remove
      abandon();
      return s.fail(Failure::of(Refusal::kTemporaryTaken));
    }
    const bool placed = s.replacing ? renameat(s.folder->fd, s.temp_name.c_str(), s.folder->fd,
                                               s.entry.c_str()) == 0
                                    : rename_new(s.folder->fd, s.temp_name, s.entry);
    if (placed) break;
    const int e = errno;
    if (e == EEXIST && kept.fd >= 0 && !s.replacing) {
      // Another run created the name first: this one replaces its file.
      if (!s.take_turn_after_creator()) {
        const Failure f = s.failure;
        abandon();
        return s.fail(f);
      }
      if (s.replacing) {
        Failure why;
        if (!take_over_metadata(s.orig_fd, s.orig, kept.fd, why)) {
          abandon();
          return s.fail(why);
        }
        if (fsync(kept.fd) != 0) {
          why = Failure::system(errno);
          abandon();
          return s.fail(why);
        }
      }
      continue;
    }
    abandon();
    return s.fail(e == EEXIST ? Failure::of(Refusal::kExists) : Failure::system(e));
  }
  s.name_taken();
  return s.placed();
}

void FileReplacement::abandon() {
  s_->release();
}

const Failure& FileReplacement::failure() const {
  return s_->failure;
}

bool cannot_be_opened(const Failure& f) {
  switch (f.refusal) {
    case Refusal::kFolder:
    case Refusal::kNotRegular:
    case Refusal::kProtectedSymlink:
    case Refusal::kDanglingLink:
    case Refusal::kLink:
      return true;
    case Refusal::kSystem:
      return f.error == ENOENT || f.error == ENOTDIR || f.error == ELOOP ||
             f.error == ENAMETOOLONG || f.error == EISDIR;
    default:
      return false;
  }
}

Rewrite begin_rewrite(FileReplacement& out, const char* name, std::size_t limit,
                      std::vector<std::uint8_t>& bytes, bool& longer, Failure& why) {
  longer = false;
  if (out.begin(name)) {
    if (out.read_original(bytes, limit, &longer)) return Rewrite::kLocked;
    why = out.failure();
    out.abandon();
    return Rewrite::kCannotOpen;
  }
  why = out.failure();
  if (cannot_be_opened(why)) return Rewrite::kCannotOpen;
  Failure read_why;
  if (!read_file(name, limit, bytes, read_why, &longer)) {
    why = read_why;
    return Rewrite::kCannotOpen;
  }
  return Rewrite::kNotWritable;
}

// ------------------------------------------- what a set needs of its members

int FileReplacement::folder_fd() const {
  return s_->folder ? s_->folder->fd : -1;
}

const std::string& FileReplacement::entry() const {
  return s_->entry;
}

const std::string& FileReplacement::temporary_name() const {
  return s_->temp_name;
}

bool FileReplacement::temporary_still_named() const {
  const State& s = *s_;
  struct stat named;
  return fstatat(s.folder->fd, s.temp_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         same_file(named, s.temp);
}

void FileReplacement::temporary_placed() {
  s_->name_taken();
}

void FileReplacement::drop_lock() {
  State& s = *s_;
  if (s.orig_fd >= 0) close(s.orig_fd);
  s.orig_fd = -1;
}

void FileReplacement::leave_sync_to_set() {
  s_->sync_left_to_set = true;
}

void FileReplacement::share_folder_with(FileReplacement& other) {
  auto& here = s_->folder;
  auto& there = other.s_->folder;
  struct stat a, b;
  if (fstat(here->fd, &a) == 0 && fstat(there->fd, &b) == 0 && same_file(a, b)) here = there;
}

bool FileReplacement::temporary_unnamed() const {
  return s_->unnamed;
}

bool FileReplacement::name_temporary(const std::string& name) {
  State& s = *s_;
  const SignalsDeferred deferred;  // named and registered as one step
  if (!s.unnamed || !link_unnamed(s.temp_fd, s.folder->fd, name)) return false;
  s.give_name(name);
  s.unnamed = false;
  return true;
}

bool FileReplacement::rename_temporary(const std::string& name) {
  State& s = *s_;
  const SignalsDeferred deferred;
  if (s.temp_name.empty() || !rename_new(s.folder->fd, s.temp_name, name)) return false;
  s.name_taken();
  s.give_name(name);
#ifdef __EMSCRIPTEN__
  // emscripten's file system finds an open file's status by the name it was
  // opened under, which the temporary no longer has: it is opened again
  // under its new one (in one process's memory nothing can come between).
  if (s.temp_fd >= 0) {
    const off_t at = lseek(s.temp_fd, 0, SEEK_CUR);
    const int fd = openat(s.folder->fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || lseek(fd, at, SEEK_SET) != at) return false;
    close(s.temp_fd);
    s.temp_fd = fd;
  }
#endif
  return true;
}

}  // namespace base
