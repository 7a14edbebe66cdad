#include "base/set_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bounded_read.h"
#include "base/folder_entries.h"
#include "base/locate.h"
#include "base/temp_cleanup.h"
#include "base/write_fully.h"

namespace base {
namespace {

constexpr char kHeader[] = "rasterkit set journal 1";
constexpr char kIdChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kIdLength = 6;
constexpr char kKeptSuffix[] = ".old";

std::string hidden_name(const std::string& entry, const std::string& id, const char* suffix) {
  // Appended a piece at a time, as random_name is (folder_entries.cpp).
  std::string name = ".";
  name.append(entry, 0, 200);
  name += '.';
  name += id;
  name += suffix;
  return name;
}
// A set of the most members any tool writes, with long names, fits well.
constexpr std::size_t kMaxJournal = std::size_t{64} << 20;

// Names are kept as hexadecimal, so that any byte a name holds, a newline
// or a space, stays within its field.
std::string hex(const std::string& name) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out.empty() ? "-" : out;
}

bool unhex(const std::string& text, std::string& name) {
  name.clear();
  if (text == "-") return true;
  if (text.size() % 2 != 0) return false;
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    name += static_cast<char>(hi * 16 + lo);
  }
  // Only entries of this one folder.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::string::size_type at = 0;
  while (at <= line.size()) {
    const std::string::size_type space = std::min(line.find(' ', at), line.size());
    out.push_back(line.substr(at, space - at));
    at = space + 1;
  }
  return out;
}

bool number(const std::string& text, ino_t& value) {
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  value = static_cast<ino_t>(v);
  return true;
}

// Only whole lines count: a run ended in the middle of one never acted on it.
bool parse(const std::string& text, SetJournal::Record& out) {
  out = {};
  const std::string opening = std::string(kHeader) + " ";
  std::string::size_type at = 0;
  bool header = false;
  for (std::string::size_type end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::vector<std::string> f = fields(text.substr(at, end - at));
    if (!header) {
      const std::string line = text.substr(at, end - at);
      if (line.compare(0, opening.size(), opening) != 0) return false;
      out.id = line.substr(opening.size());
      if (out.id.size() != kIdLength || out.id.find_first_not_of(kIdChars) != std::string::npos) {
        return false;
      }
      header = true;
      continue;
    }
    if (f.size() == 4 && f[0] == "M") {
      SetJournal::Member m;
      if (!number(f[1], m.new_ino) || !number(f[2], m.old_ino) || !unhex(f[3], m.entry)) {
        return false;
      }
      m.temp = hidden_name(m.entry, out.id, "");
      if (m.old_ino != 0) m.kept = hidden_name(m.entry, out.id, kKeptSuffix);
      out.members.push_back(std::move(m));
    } else if (f.size() == 1 && f[0] == "C") {
      out.committed = true;
    } else {
      return false;
    }
  }
  return header;
}

// The inode a name holds as a regular file; 0 when it holds none.
ino_t inode_at(int dir_fd, const std::string& name) {
  struct stat st;
  if (name.empty() || fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode)) {
    return 0;
  }
  return st.st_ino;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The regular files of the folder that carry the set's name: ".NAME.ID" and
// ".NAME.ID.old". The name is random for each set, so no other file has it.
std::vector<std::string> hidden_names_of(int dir_fd, const std::string& id) {
  std::vector<std::string> names;
  const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return names;
  }
  const std::string temp = "." + id, kept = "." + id + kKeptSuffix;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() > temp.size() + 1 && name[0] == '.' &&
        (ends_with(name, temp) || ends_with(name, kept)) && inode_at(dir_fd, name) != 0) {
      names.push_back(name);
    }
  }
  closedir(dir);
  return names;
}

// Brings the folder to the old set or the new one, as the record allows.
bool replay(int dir_fd, const SetJournal::Record& r, bool force_back, Failure& why) {
  bool ok = true;
  auto step = [&](bool done) {
    if (!done && errno != ENOENT && ok) {
      ok = false;
      why = Failure::system(errno);
    }
  };
  if (r.committed) {
    const bool forward =
        !force_back && std::all_of(r.members.begin(), r.members.end(), [&](const auto& m) {
          return inode_at(dir_fd, m.entry) == m.new_ino || inode_at(dir_fd, m.temp) == m.new_ino;
        });
    for (const SetJournal::Member& m : r.members) {
      if (forward) {
        if (inode_at(dir_fd, m.entry) != m.new_ino) {
          step(renameat(dir_fd, m.temp.c_str(), dir_fd, m.entry.c_str()) == 0);
        }
      } else if (!m.kept.empty()) {
        if (inode_at(dir_fd, m.kept) == m.old_ino) {
          step(renameat(dir_fd, m.kept.c_str(), dir_fd, m.entry.c_str()) == 0);
        }
      } else if (inode_at(dir_fd, m.entry) == m.new_ino) {
        step(unlinkat(dir_fd, m.entry.c_str(), 0) == 0);
      }
    }
  }
  // What is left of the hidden names: temporaries not placed, old copies.
  for (const std::string& name : hidden_names_of(dir_fd, r.id)) {
    step(unlinkat(dir_fd, name.c_str(), 0) == 0);
  }
  sync_folder(dir_fd);
  return ok;
}

bool lock(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

bool finish_journal(int dir_fd, Failure& why) {
  for (int round = 0; round < 10000; ++round) {
    const int fd =
        openat(dir_fd, kSetJournal, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return true;
      why = errno == ELOOP ? Failure::of(Refusal::kForeignJournal) : Failure::system(errno);
      return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok && (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 022) != 0)) {
      close(fd);
      why = Failure::of(Refusal::kForeignJournal);
      return false;
    }
    // The run that wrote it may still be at work: its turn first. When it
    // ends it removes the journal, and the name is looked at again.
    if (!ok || !lock(fd)) {
      why = Failure::system(errno);
      close(fd);
      return false;
    }
    struct stat holder;
    if (fstatat(dir_fd, kSetJournal, &holder, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(holder, st)) {
      close(fd);
      continue;
    }
    std::vector<std::uint8_t> bytes;
    SetJournal::Record record;
    ok = read_at_most(fd, st, kMaxJournal, bytes, why) &&
         parse(std::string(bytes.begin(), bytes.end()), record);
    if (ok) {
      ok = replay(dir_fd, record, false, why) && unlinkat(dir_fd, kSetJournal, 0) == 0;
      if (ok) {
        sync_folder(dir_fd);
      } else if (!why.failed()) {
        why = Failure::system(errno);
      }
    } else if (!why.failed()) {
      why = Failure::of(Refusal::kBadJournal);
    }
    close(fd);
    return ok;
  }
  why = Failure::of(Refusal::kReplacedMeanwhile);
  return false;
}

bool finish_interrupted_set(const std::string& folder, Failure& why) {
  Located where;
  if (!locate((folder + "/" + kSetJournal).c_str(), false, where, why)) {
    // No folder, no set.
    return why.refusal == Refusal::kSystem && why.error == ENOENT;
  }
  const bool ok = !where.exists || finish_journal(where.dir_fd, why);
  close(where.dir_fd);
  return ok;
}

std::string SetJournal::header() {
  const std::string random = random_name("", "");
  record_.id = random.substr(random.size() - kIdLength);
  return std::string(kHeader) + " " + record_.id + "\n";
}

std::string SetJournal::temporary_name(const std::string& entry) const {
  return hidden_name(entry, record_.id, "");
}

std::string SetJournal::kept_name(const std::string& entry) const {
  return hidden_name(entry, record_.id, kKeptSuffix);
}

bool SetJournal::open(int dir_fd, Failure& why) {
  abandon();
  dir_fd_ = dir_fd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!finish_journal(dir_fd, why)) return false;
    const SignalsDeferred deferred;  // made, named and registered as one step
#ifdef __EMSCRIPTEN__
    // No hard links there, and no other run in the page's memory.
    fd_ = openat(dir_fd, kSetJournal, O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      if (errno == EEXIST) continue;
      why = Failure::system(errno);
      return false;
    }
    cleanup_ = remember_temporary(dir_fd, kSetJournal);
    if (append(header(), why)) return true;
    abandon();
    return false;
#else
    // Locked before it has the name that other runs look for, so that none
    // can take it for the journal of a run that ended; and unnamed until
    // then where the file system allows, so that a kill leaves no draft.
    std::string draft;
    void* draft_cleanup = nullptr;
#ifdef O_TMPFILE
    if (can_name_unnamed()) fd_ = openat(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd_ < 0) {
      draft = random_name(kSetJournal + 1, "");
      fd_ = openat(dir_fd, draft.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ < 0) {
        if (errno == EEXIST) continue;
        why = Failure::system(errno);
        return false;
      }
      draft_cleanup = remember_temporary(dir_fd, draft);
    }
    bool ready = flock(fd_, LOCK_EX | LOCK_NB) == 0;
    if (!ready) why = Failure::system(errno);
    ready = ready && append(header(), why);
    const bool named =
        ready && (draft.empty() ? link_unnamed(fd_, dir_fd, kSetJournal)
                                : linkat(dir_fd, draft.c_str(), dir_fd, kSetJournal, 0) == 0);
    const int error = errno;
    if (!draft.empty()) {
      unlinkat(dir_fd, draft.c_str(), 0);
      forget_temporary(draft_cleanup);
    }
    if (named) {
      cleanup_ = remember_temporary(dir_fd, kSetJournal);
      return true;
    }
    close_journal();
    if (ready && error == EEXIST) continue;  // another run's: finished, or waited for
    if (ready) why = Failure::system(error);
    return false;
#endif
  }
  why = Failure::system(EEXIST);
  return false;
}

bool SetJournal::append(const std::string& line, Failure& why) {
  return write_fully(fd_, line.data(), line.size(), why);
}

bool SetJournal::commit(const std::vector<Member>& members, Failure& why) {
  std::string text;
  for (const Member& m : members) {
    text += "M " + std::to_string(m.new_ino) + " " + std::to_string(m.old_ino) + " " +
            hex(m.entry) + "\n";
  }
  text += "C\n";
  // The members' files and names are synced before the line that commits
  // to them, and the line before the first rename.
  sync_folder(dir_fd_);
  if (!append(text, why)) return false;
  if (fsync(fd_) != 0) {
    why = Failure::system(errno);
    return false;
  }
  record_.members = members;
  record_.committed = true;
  return true;
}

bool SetJournal::remove(Failure& why) {
  if (fd_ < 0) return true;
  const SignalsDeferred deferred;
  const bool removed = unlinkat(dir_fd_, kSetJournal, 0) == 0;
  if (!removed) {
    why = Failure::system(errno);
    keep();
    return false;
  }
  forget_temporary(cleanup_);
  cleanup_ = nullptr;
  sync_folder(dir_fd_);
  close_journal();
  return true;
}

void SetJournal::keep() {
  forget_temporary(cleanup_);
  cleanup_ = nullptr;
  close_journal();
}

bool SetJournal::roll_back(Failure& why) {
  if (fd_ < 0) return true;
  if (!replay(dir_fd_, record_, true, why)) {
    keep();
    return false;
  }
  return remove(why);
}

void SetJournal::abandon() {
  if (fd_ < 0) return;
  if (record_.committed) {
    Failure ignored;
    roll_back(ignored);
    return;
  }
  Failure ignored;
  if (replay(dir_fd_, record_, true, ignored)) {
    remove(ignored);
  } else {
    keep();
  }
}

void SetJournal::close_journal() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  record_.committed = false;
  record_.members.clear();
}

}  // namespace base
