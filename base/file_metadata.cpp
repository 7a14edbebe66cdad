#include "base/file_metadata.h"

#include <unistd.h>

#if RASTERKIT_HAVE_LIBACL
#include <acl/libacl.h>
#include <sys/acl.h>
#endif
#if __has_include(<sys/xattr.h>)
#include <sys/xattr.h>
#define RASTERKIT_HAVE_XATTR 1
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace base {
namespace {

#if RASTERKIT_HAVE_LIBACL
class Acl {
 public:
  explicit Acl(acl_t a) : a_(a) {}
  Acl(const Acl&) = delete;
  Acl& operator=(const Acl&) = delete;
  ~Acl() {
    if (a_ != nullptr) acl_free(a_);
  }
  acl_t get() const { return a_; }

 private:
  acl_t a_;
};

bool has_perm(acl_permset_t set, acl_perm_t perm) {
  return acl_get_perm(set, perm) == 1;
}

// The owning group's entry gets no more than the entry for everyone else,
// for a file whose group could not be kept.
void narrow_group_entry(acl_t acl) {
  acl_permset_t other = nullptr;
  acl_permset_t group = nullptr;
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
       which = ACL_NEXT_ENTRY) {
    acl_tag_t tag;
    if (acl_get_tag_type(entry, &tag) != 0) continue;
    acl_permset_t set;
    if (acl_get_permset(entry, &set) != 0) continue;
    if (tag == ACL_OTHER) other = set;
    if (tag == ACL_GROUP_OBJ) group = set;
  }
  if (other == nullptr || group == nullptr) return;
  for (acl_perm_t perm : {ACL_READ, ACL_WRITE, ACL_EXECUTE}) {
    if (!has_perm(other, perm)) acl_delete_perm(group, perm);
  }
}

// The access ACL, which also sets the permission bits that it covers.
// Without an extended ACL on the original, any that the new file inherited
// from its folder's default ACL goes, so that it cannot grant more.
bool take_over_acl(int from, int to, mode_t mode, bool group_changed, Failure& why) {
  Acl acl(acl_get_fd(from));
  if (acl.get() != nullptr && acl_equiv_mode(acl.get(), nullptr) == 1) {
    if (group_changed) narrow_group_entry(acl.get());
    if (acl_set_fd(to, acl.get()) != 0) {
      why = Failure::system(errno);
      return false;
    }
    return true;
  }
  if (acl_extended_fd(to) == 1) {
    Acl plain(acl_from_mode(mode));
    if (plain.get() == nullptr || acl_set_fd(to, plain.get()) != 0) {
      why = Failure::system(errno);
      return false;
    }
  }
  return true;
}

#else
bool take_over_acl(int, int, mode_t, bool, Failure&) {
  return true;
}
#endif

#if RASTERKIT_HAVE_XATTR
std::vector<char> attribute_names(int fd) {
  for (;;) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size <= 0) return {};
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t got = flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return names;
    }
    if (errno != ERANGE) return {};
  }
}

bool attribute_value(int fd, const char* name, std::vector<char>& value) {
  for (;;) {
    const ssize_t size = fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = fgetxattr(fd, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// Extended attributes other than the ACLs (taken over above) and file
// capabilities, which an in-place write would drop. The user's own
// namespace must come across; the privileged ones come when allowed.
bool take_over_attributes(int from, int to, Failure& why) {
  const std::vector<char> names = attribute_names(from);
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    if (std::strncmp(name, "system.posix_acl_", 17) == 0) continue;
    if (std::strcmp(name, "security.capability") == 0) continue;
    if (!attribute_value(from, name, value)) continue;
    if (fsetxattr(to, name, value.data(), value.size(), 0) != 0 &&
        std::strncmp(name, "user.", 5) == 0) {
      why = Failure::system(errno);
      return false;
    }
  }
  return true;
}

#else
bool take_over_attributes(int, int, Failure&) {
  return true;
}
#endif

}  // namespace

bool take_over_metadata(int from, const struct stat& was, int to, Failure& why) {
  // Owner first: a change of owner clears the set-id bits, which the mode
  // then sets again where they may stay. An ordinary user may not give the
  // file away, and keeps the group only where they belong to it.
  if (fchown(to, was.st_uid, was.st_gid) != 0)
    (void)!fchown(to, static_cast<uid_t>(-1), was.st_gid);
  struct stat now;
  if (fstat(to, &now) != 0) {
    why = Failure::system(errno);
    return false;
  }
  const bool owner_changed = now.st_uid != was.st_uid;
  const bool group_changed = now.st_gid != was.st_gid;

  mode_t mode = was.st_mode & 07777;
  if (owner_changed) mode &= ~(S_ISUID | S_ISGID);
  if (group_changed) {
    mode &= ~S_ISGID;
    mode &= ~(S_IRWXG & ~((mode & S_IRWXO) << 3));
  }
  if (!take_over_attributes(from, to, why)) return false;
  if (fchmod(to, mode) != 0) {
    why = Failure::system(errno);
    return false;
  }
  return take_over_acl(from, to, mode, group_changed, why);
}

}  // namespace base
