// The checks' scratch directory.
#include "fuzz/checks/scratch.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace fuzzcheck {
namespace {

// One directory made by mkdtemp serves the whole process: fresh() creates it on the first call and
// clears it on every call. Callers then write inputs with put(), run the code under check, and
// compare through listing() and read_all(). Failing to make the directory or write an input
// aborts, while an unreadable file just gives empty bytes.
std::string base_directory() {
  if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  const char* tmp = getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

Scratch::Scratch() {
  std::string pattern = base_directory() + "/rasterkit-fuzz-XXXXXX";
  // mkdtemp overwrites the six X's in place, so pattern holds the real name only after this call.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("rasterkit fuzz: no scratch directory");
    std::abort();
  }
  dir_ = pattern;
}

Scratch::~Scratch() {
  empty();
  rmdir(dir_.c_str());
}

Scratch& Scratch::fresh() {
  // A later call deletes the files behind any path handed out earlier.
  static Scratch scratch;
  scratch.empty();
  return scratch;
}

std::string Scratch::path(const char* name) const {
  return dir_ + "/" + name;
}

std::string Scratch::put(const char* name, std::span<const std::uint8_t> bytes) {
  const std::string p = path(name);
  std::FILE* fp = std::fopen(p.c_str(), "wb");
  bool ok = fp != nullptr &&
            (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size());
  // fclose comes first so the file is closed even after a failed write, and its result counts
  // because buffered bytes may only reach the file here.
  if (fp != nullptr) ok = std::fclose(fp) == 0 && ok;
  if (!ok) {
    std::perror("rasterkit fuzz: cannot write the input");
    std::abort();
  }
  return p;
}

std::vector<std::string> Scratch::listing() const {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir_.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Scratch::empty() {
  // listing() has finished reading the directory before the first unlink.
  for (const std::string& n : listing()) unlink(path(n.c_str()).c_str());
}

Bytes read_all(const std::string& path) {
  Bytes bytes;
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) return bytes;
  std::uint8_t buf[16384];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) {
    bytes.insert(bytes.end(), buf, buf + n);
  }
  std::fclose(fp);
  return bytes;
}

}  // namespace fuzzcheck
