// Replacing a user's file without ever leaving it truncated or half-written.
//
//   base::FileReplacement out;
//   if (!out.begin(name)) fail();          // may the user write name? temporary created beside it
//   out.write_all(bytes, n) ...            // or let a routine write out.temp_path() by name
//   if (!out.commit()) fail();             // flushed, synced, renamed over the original
//
// begin_or_create(name) does the same for a file that may not exist yet: the
// temporary is made in the directory that is to hold it and renamed to the
// new name, which then has the mode a plain creation would give it (0666 less
// the umask).
//
// The new content goes to a temporary made by mkstemp in the directory of the
// file, so the final rename stays within one file system and is atomic: a
// reader, or a run killed at any moment, sees either the old file or the whole
// new one. The temporary stays private (mode 0600) while it is written and
// takes the original's permission bits (and owner, when allowed) just before
// the rename. A symbolic link is followed, so the file it names is replaced and
// the link stays a link. A file the user may not write is refused before
// anything is created, just as opening it for writing in place would be.
// Until commit succeeds the original is untouched; an abandoned or failed
// replacement removes its temporary.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace base {

class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { abandon(); }

  // Prepares to replace the regular file `target`. False when it does not
  // exist, is not a regular file, may not be written, or no temporary can be
  // created beside it.
  bool begin(const char* target) {
    abandon();
    char resolved[PATH_MAX];
    if (target == nullptr || realpath(target, resolved) == nullptr) return false;
    struct stat st;
    if (stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Ask the kernel rather than the mode bits, so that root, ACLs and
    // read-only mounts are judged exactly as an in-place open would be.
    int probe = open(resolved, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) return false;
    close(probe);

    target_ = resolved;
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
    keep_owner_ = true;
    return make_temporary();
  }

  // Like begin for an existing name (a link that leads nowhere is refused);
  // otherwise prepares to create `target` in its directory, which must exist.
  bool begin_or_create(const char* target) {
    abandon();
    if (target == nullptr || *target == '\0') return false;
    struct stat st;
    if (lstat(target, &st) == 0) return begin(target);
    if (errno != ENOENT) return false;

    const std::string name(target);
    const std::string::size_type slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    char resolved[PATH_MAX];
    if (realpath(dir.c_str(), resolved) == nullptr) return false;
    target_ = resolved;
    if (target_.back() != '/') target_ += '/';
    target_ += slash == std::string::npos ? name : name.substr(slash + 1);
    const mode_t mask = umask(0);
    umask(mask);
    mode_ = 0666 & ~mask;
    keep_owner_ = false;  // the new file is the caller's own
    return make_temporary();
  }

  // Name of the temporary, for routines that open a file by name.
  const char* temp_path() const { return temp_.c_str(); }

  // Appends bytes to the temporary through its descriptor.
  bool write_all(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t n = write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Gives the temporary the original's owner and permission bits, makes it
  // durable and renames it over the original.
  bool commit() {
    if (fd_ < 0) return false;
    // Owner first: a change of owner clears the set-user-ID and set-group-ID
    // bits, which the mode then restores. An ordinary user may not give the
    // file away; it then belongs to them, keeping the original's group where
    // they are allowed to set it.
    if (keep_owner_ && fchown(fd_, uid_, gid_) != 0) {
      (void)!fchown(fd_, static_cast<uid_t>(-1), gid_);
    }
    bool ok = fchmod(fd_, mode_) == 0;
    ok = ok && fsync(fd_) == 0;
    ok = (close(fd_) == 0) && ok;
    fd_ = -1;
    ok = ok && rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
      abandon();
      return false;
    }
    temp_.clear();
    sync_directory();
    return true;
  }

  // Drops the temporary; the original stays as it was.
  void abandon() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
  }

 private:
  // Opens the temporary beside target_: ".<name>.XXXXXX", which must itself
  // be a valid name however long <name> is.
  bool make_temporary() {
    std::string::size_type slash = target_.rfind('/');
    std::string base = target_.substr(slash + 1, NAME_MAX - 8);
    temp_ = target_.substr(0, slash + 1) + "." + base + ".XXXXXX";
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      temp_.clear();
      return false;
    }
    return true;
  }

  // Makes the rename itself durable. The replacement has already happened,
  // so a failure here changes nothing that the caller could act on.
  void sync_directory() {
    std::string dir = target_.substr(0, target_.rfind('/') + 1);
    int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    fsync(d);
    close(d);
  }

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  mode_t mode_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool keep_owner_ = true;
};

}  // namespace base
