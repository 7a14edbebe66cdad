/*
 * Walks a path through a queue of components and one open folder descriptor, making each missing
 * folder inside the folder reached so far. A link's target is split and queued ahead of the rest,
 * so its components are checked like the path's own.
 */
#include "base/make_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include "base/locate.h"

namespace base {
namespace {

// The components a link stands for; false when it may not be followed or
// leads anywhere but to a folder.
bool link_target(int dir, const std::string& name, const struct stat& link, std::string& target,
                 Failure& why) {
  if (!may_follow(dir, link)) {
    why = Failure::of(Refusal::kProtectedSymlink);
    return false;
  }
  // With flags 0 this follows the link to its end, so a dangling one is refused before the walk
  // could make folders where it points.
  struct stat to;
  if (fstatat(dir, name.c_str(), &to, 0) != 0) {
    why = errno == ENOENT ? Failure::of(Refusal::kDanglingLink) : Failure::system(errno);
    return false;
  }
  if (!S_ISDIR(to.st_mode)) {
    why = Failure::system(ENOTDIR);
    return false;
  }
  // The spare byte shows a target that grew since the look: with st_size 5, reading 6 bytes fills
  // the buffer and is refused as possibly cut short.
  std::vector<char> bytes(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : PATH_MAX) + 1);
  const ssize_t n = readlinkat(dir, name.c_str(), bytes.data(), bytes.size());
  if (n <= 0 || static_cast<std::size_t>(n) == bytes.size()) {
    why = Failure::system(n < 0 ? errno : ENOENT);
    return false;
  }
  target.assign(bytes.data(), static_cast<std::size_t>(n));
  return true;
}

}  // namespace

bool make_folders(const char* path, mode_t mode, Failure& why, std::string* component) {
  std::string at_fault;
  // The Failure argument is built before close runs, so close cannot overwrite the errno it holds.
  auto fail = [&](int dir, Failure f) {
    if (dir >= 0) close(dir);
    why = f;
    if (component != nullptr) *component = at_fault;
    return false;
  };
  if (path == nullptr || *path == '\0') return fail(-1, Failure::system(ENOENT));
  std::deque<std::string> parts = path_components(path);
  int dir = open_folder(AT_FDCWD, path[0] == '/' ? "/" : ".");
  if (dir < 0) return fail(-1, Failure::system(errno));
  int links = 0;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    at_fault = part;
    struct stat st;
    int tries = 0;
    // Made by someone else between the look and the mkdir: looked at again.
    while (part != "." && part != ".." &&
           fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // A successful mkdir also comes back to the look, which fills st; a third ENOENT ends the
      // tries.
      if (errno != ENOENT || ++tries > 2) return fail(dir, Failure::system(errno));
      if (mkdirat(dir, part.c_str(), mode) != 0 && errno != EEXIST) {
        return fail(dir, Failure::system(errno));
      }
    }
    // The name tests come first because st is not filled for "." and "..".
    if (part != "." && part != ".." && S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return fail(dir, Failure::system(ELOOP));
      std::string target;
      if (!link_target(dir, part, st, target, why)) return fail(dir, why);
      const std::deque<std::string> more = path_components(target);
      // With link standing for x/y, link/c leaves x, y, c to walk; a relative target goes on from
      // the link's own folder.
      parts.insert(parts.begin(), more.begin(), more.end());
      if (target[0] == '/') {
        const int root = open_folder(AT_FDCWD, "/");
        if (root < 0) return fail(dir, Failure::system(errno));
        close(dir);
        dir = root;
      }
      continue;
    }
    // A link put in place since the look is refused here by O_NOFOLLOW.
    const int next = open_folder(dir, part.c_str());
    if (next < 0) return fail(dir, Failure::system(errno == ELOOP ? ENOTDIR : errno));
    close(dir);
    dir = next;
  }
  close(dir);
  return true;
}

}  // namespace base
