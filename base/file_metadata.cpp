#include "base/file_metadata.h"

#include <unistd.h>

// emscripten's C library declares the attribute calls but does not have them
// (its in-memory files have no attributes).
#if __has_include(<sys/xattr.h>) && !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#define RASTERKIT_HAVE_XATTR 1
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace base {
namespace {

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

// The access ACL as the kernel stores it in an extended attribute: a
// little-endian version word (2), then entries of tag (16 bits),
// permissions (16 bits) and qualifier (32 bits). Working on the attribute
// itself keeps the library free of an ACL library; setting it also sets the
// permission bits that it covers, the mask among them.
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr std::size_t kAclHeader = 4;
constexpr std::size_t kAclEntry = 8;
constexpr unsigned kAclGroupObj = 0x04;
constexpr unsigned kAclOther = 0x20;

unsigned le16(const char* p) {
  return static_cast<unsigned>(static_cast<unsigned char>(p[0])) |
         static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8;
}

// The owning group's entry gets no more than the entry for everyone else,
// for a file whose group could not be kept.
void narrow_group_entry(std::vector<char>& acl) {
  char* group = nullptr;
  unsigned other = 0;
  bool has_other = false;
  for (std::size_t at = kAclHeader; at + kAclEntry <= acl.size(); at += kAclEntry) {
    const unsigned tag = le16(acl.data() + at);
    if (tag == kAclGroupObj) group = acl.data() + at + 2;
    if (tag == kAclOther) {
      other = le16(acl.data() + at + 2);
      has_other = true;
    }
  }
  if (group == nullptr || !has_other) return;
  const unsigned narrowed = le16(group) & other;
  group[0] = static_cast<char>(narrowed & 0xff);
  group[1] = static_cast<char>(narrowed >> 8);
}

// Without an extended ACL on the original, any that the new file inherited
// from its folder's default ACL goes, so that it cannot grant more.
bool take_over_acl(int from, int to, mode_t mode, bool group_changed, Failure& why) {
  std::vector<char> acl;
  if (attribute_value(from, kAccessAcl, acl) && acl.size() > kAclHeader) {
    if (group_changed) narrow_group_entry(acl);
    if (fsetxattr(to, kAccessAcl, acl.data(), acl.size(), 0) != 0) {
      why = Failure::system(errno);
      return false;
    }
    return true;
  }
  if (fremovexattr(to, kAccessAcl) == 0 && fchmod(to, mode) != 0) {
    why = Failure::system(errno);
    return false;
  }
  return true;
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
bool take_over_acl(int, int, mode_t, bool, Failure&) {
  return true;
}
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
  if (owner_changed) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  if (group_changed) {
    mode &= ~static_cast<mode_t>(S_ISGID);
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
