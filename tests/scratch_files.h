// Test helpers for routines that read and write files by name: a private
// directory per test, removed with its contents, and whole-file byte access.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace scratch {

using Bytes = std::vector<std::uint8_t>;

class Dir {
 public:
  Dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rasterkit-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no scratch directory";
    root_ = pattern;
  }
  ~Dir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;

  std::string path(const std::string& name) const { return (root_ / name).string(); }

 private:
  std::filesystem::path root_;
};

inline void write_bytes(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << name;
}

inline Bytes read_bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& name) {
  return std::filesystem::exists(name);
}

// A device that accepts an open for writing and refuses every write.
inline constexpr char kFullDevice[] = "/dev/full";

}  // namespace scratch
