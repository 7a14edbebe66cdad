#include "base/locate.h"

#include <fcntl.h>
#include <sys/syscall.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#if __has_include(<linux/openat2.h>) && defined(SYS_openat2)
#include <linux/openat2.h>
#define RASTERKIT_HAVE_OPENAT2 1
#endif

// Where folders cannot be held open for lookups alone, they are opened for
// reading.
#ifndef O_PATH
#define O_PATH O_RDONLY
#endif

namespace base {
namespace {

// The folder that holds the last component, opened in one call when no
// link lies on the way to it: the walk below would then open the very same
// folders, one system call or three for each. -1 when there is a link (or
// the kernel lacks the call), and the walk decides; also when the path has
// no folder part or ends in a dot, which the walk handles as it is.
int open_parent_without_links(const std::string& path, std::string& last) {
#ifdef RASTERKIT_HAVE_OPENAT2
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return -1;
  last = path.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return -1;
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  struct open_how how = {};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  return static_cast<int>(syscall(SYS_openat2, AT_FDCWD, parent.c_str(), &how, sizeof how));
#else
  (void)path;
  (void)last;
  return -1;
#endif
}

// Whether the link `name` in `dir` is one of /proc's links to an open file
// with no path: its text ("pipe:[1234]", "anon_inode:inotify") names
// nothing, where the link to a file holds the file's whole path.
bool is_pathless_proc_link(int dir, const std::string& text) {
#ifdef __linux__
  constexpr long kProcMagic = 0x9fa0;  // the proc file system's type
  struct statfs fs;
  return !text.empty() && text[0] != '/' && text.find(':') != std::string::npos &&
         fstatfs(dir, &fs) == 0 && static_cast<long>(fs.f_type) == kProcMagic;
#else
  (void)dir;
  (void)text;
  return false;
#endif
}

bool fail(int dir, Failure& why, Failure f) {
  if (dir >= 0) close(dir);
  why = f;
  return false;
}

}  // namespace

std::deque<std::string> path_components(const std::string& path) {
  std::deque<std::string> parts;
  std::string::size_type at = 0;
  while (at <= path.size()) {
    const std::string::size_type slash = path.find('/', at);
    const std::string::size_type end = slash == std::string::npos ? path.size() : slash;
    if (end > at) parts.push_back(path.substr(at, end - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return parts;
}

int open_folder(int at, const char* name) {
  return openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool may_follow(int dir_fd, const struct stat& link) {
  struct stat dir;
  if (fstat(dir_fd, &dir) != 0) return false;
  const bool sticky_and_open = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return !sticky_and_open || link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

bool locate(const char* path, bool follow_last, Located& out, Failure& why) {
  if (path == nullptr || *path == '\0') return fail(-1, why, Failure::system(ENOENT));
  const std::string whole(path);
  std::deque<std::string> parts = path_components(whole);
  // "name/" asks for a folder, which is never a file to write.
  if (whole.back() == '/') return fail(-1, why, Failure::of(Refusal::kFolder));

  std::string last;
  int dir = open_parent_without_links(whole, last);
  if (dir >= 0) {
    parts = {last};
  } else {
    dir = open_folder(AT_FDCWD, whole[0] == '/' ? "/" : ".");
    if (dir < 0) return fail(-1, why, Failure::system(errno));
  }
  int links = 0;
  bool via_link = false;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    const bool last = parts.empty();
    if (part == "." || part == "..") {
      if (last) return fail(dir, why, Failure::of(Refusal::kFolder));
      const int next = open_folder(dir, part.c_str());
      if (next < 0) return fail(dir, why, Failure::system(errno));
      close(dir);
      dir = next;
      continue;
    }
    struct stat st;
    if (fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && last) {
        out = Located{dir, part, false, via_link, {}, false};
        return true;
      }
      return fail(dir, why, Failure::system(errno));
    }
    if (S_ISLNK(st.st_mode) && (!last || follow_last)) {
      if (++links > kMaxLinks) return fail(dir, why, Failure::system(ELOOP));
      if (!may_follow(dir, st)) return fail(dir, why, Failure::of(Refusal::kProtectedSymlink));
      std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) +
                               1);
      const ssize_t n = readlinkat(dir, part.c_str(), target.data(), target.size());
      if (n < 0) return fail(dir, why, Failure::system(errno));
      if (n == 0 || static_cast<std::size_t>(n) == target.size()) {
        return fail(dir, why, Failure::system(ENOENT));
      }
      const std::string to(target.data(), static_cast<std::size_t>(n));
      if (last && is_pathless_proc_link(dir, to)) {
        struct stat led;
        if (fstatat(dir, part.c_str(), &led, 0) != 0) return fail(dir, why, Failure::system(errno));
        out = Located{dir, part, true, true, led, true};
        return true;
      }
      std::deque<std::string> more = path_components(to);
      if (to.back() == '/' && last) return fail(dir, why, Failure::of(Refusal::kFolder));
      parts.insert(parts.begin(), more.begin(), more.end());
      if (to[0] == '/') {
        const int root = open_folder(AT_FDCWD, "/");
        if (root < 0) return fail(dir, why, Failure::system(errno));
        close(dir);
        dir = root;
      }
      if (last) via_link = true;
      if (parts.empty()) return fail(dir, why, Failure::of(Refusal::kFolder));  // "/" itself
      continue;
    }
    if (last) {
      out = Located{dir, part, true, via_link, st, false};
      return true;
    }
    if (!S_ISDIR(st.st_mode)) return fail(dir, why, Failure::system(ENOTDIR));
    const int next = open_folder(dir, part.c_str());
    if (next < 0) return fail(dir, why, Failure::system(errno));
    close(dir);
    dir = next;
  }
  // The path named a folder: "/", or only dots.
  return fail(dir, why, Failure::of(Refusal::kFolder));
}

}  // namespace base
