// File contents and directory snapshots for the tool tests.
#include "support/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

// Reads and writes whole files, and records directory trees so that two states of one can be
// compared. A snapshot turns each path below the directory into an Entry holding its type, mode,
// owner and either content or link target; differences then matches two snapshots by name. Failed
// system calls that would leave a result incomplete are reported by throwing.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Bytes read_bytes(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw std::runtime_error("cannot open " + path);
  Bytes bytes;
  std::uint8_t buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  // fread returns 0 both at the end and on an error; the stream's error flag tells them apart, and
  // it has to be read before fclose.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw std::runtime_error("cannot read " + path);
  return bytes;
}

void write_bytes(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot create " + path);
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that it runs even after a short write. Its result counts because
  // buffered bytes may fail only when they are flushed.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) throw std::runtime_error("cannot write " + path);
}

namespace {

// Reads a file whose mode may keep even its owner out, putting the mode back.
Bytes read_even_if_unreadable(const std::string& path, mode_t mode) {
  if (access(path.c_str(), R_OK) == 0) return read_bytes(path);
  if (chmod(path.c_str(), mode | S_IRUSR) != 0) throw std::runtime_error("cannot read " + path);
  Bytes bytes = read_bytes(path);
  chmod(path.c_str(), mode);
  return bytes;
}

Entry entry_of(const fs::path& p) {
  struct stat st;
  // lstat describes a link itself, so one whose target is missing is recorded too.
  if (lstat(p.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + p.string());
  // The mask drops the file type and keeps the setuid, setgid and sticky bits: 0100644 becomes
  // 0644. An entry that matches no branch below, such as a pipe, stays '?' and is not opened.
  Entry e{'?', st.st_mode & 07777, st.st_uid, st.st_gid, {}, {}};
  if (S_ISREG(st.st_mode)) {
    e.type = 'f';
    e.content = read_even_if_unreadable(p.string(), e.mode);
  } else if (S_ISDIR(st.st_mode)) {
    e.type = 'd';
  } else if (S_ISLNK(st.st_mode)) {
    e.type = 'l';
    e.link = fs::read_symlink(p).string();
  }
  return e;
}

std::string describe(const Entry& e) {
  std::ostringstream os;
  os << e.type << " mode " << std::oct << e.mode << std::dec << " owner " << e.uid << ":" << e.gid;
  if (e.type == 'f') os << ", " << e.content.size() << " bytes";
  if (e.type == 'l') os << " -> " << e.link;
  return os.str();
}

}  // namespace

// Links to directories are recorded but not entered, which is the iterator's default.
Snapshot snapshot(const std::string& dir) {
  Snapshot snap;
  // Directories read-only to their owner are still listed: their owner may
  // read them, and root reads everything. Names are taken lexically, since
  // resolving them would file a link under its target's name.
  for (const fs::directory_entry& d : fs::recursive_directory_iterator(dir))
    snap[d.path().lexically_relative(dir).string()] = entry_of(d.path());
  return snap;
}

std::string differences(const Snapshot& before, const Snapshot& after) {
  std::ostringstream os;
  for (const auto& [name, e] : before) {
    auto it = after.find(name);
    if (it == after.end())
      os << "removed " << name << "\n";
    else if (!(it->second == e)) {
      os << "changed " << name << ": " << describe(e) << " -> " << describe(it->second);
      // describe gives only the size, so a file with other bytes but the same length would
      // otherwise print alike on both sides.
      if (e.content != it->second.content) os << " (content differs)";
      os << "\n";
    }
  }
  for (const auto& [name, e] : after)
    if (before.find(name) == before.end()) os << "added " << name << ": " << describe(e) << "\n";
  return os.str();
}

}  // namespace testsupport
