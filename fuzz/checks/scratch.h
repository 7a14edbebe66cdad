// A private directory for the files the checks run on, made once per process
// and removed when it ends. It lives in /dev/shm where that can be written, so
// the tools' syncs cost nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fuzzcheck {

using Bytes = std::vector<std::uint8_t>;

class Scratch {
 public:
  // The process's directory, emptied.
  static Scratch& fresh();

  // Writes bytes to the file `name` in the directory; returns its path.
  std::string put(const char* name, std::span<const std::uint8_t> bytes);
  std::string path(const char* name) const;
  // Names of everything in the directory, sorted.
  std::vector<std::string> listing() const;

  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch();

 private:
  Scratch();
  void empty();
  std::string dir_;
};

// The whole content of a file; empty when it cannot be read.
Bytes read_all(const std::string& path);

}  // namespace fuzzcheck
