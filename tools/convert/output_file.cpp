// Input files read whole, outputs written through a temporary.
#include "tools/convert/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace celconv {

std::vector<std::uint8_t> read_whole_file(const std::string& name) {
  std::FILE* fp = std::fopen(name.c_str(), "rb");
  if (fp == nullptr) {
    const int error = errno;
    fail_file_system(name, std::string("cannot be opened: ") + std::strerror(error), error);
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[64 * 1024];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, fp)) > 0) {
    bytes.insert(bytes.end(), block, block + got);
  }
  const int error = std::ferror(fp) ? errno : 0;
  std::fclose(fp);
  if (error != 0)
    fail_file_system(name, std::string("cannot be read: ") + std::strerror(error), error);
  return bytes;
}

std::string why_not_writable(const std::string& name) {
  const int error = errno;
  struct stat st;
  if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
  }
  return std::string("cannot be written: ") + std::strerror(error);
}

void begin_output(base::FileReplacement& out, const std::string& name) {
  if (!out.begin_or_create(name.c_str())) {
    const int error = errno;
    fail_file_system(name, why_not_writable(name), error);
  }
}

void write_or_fail(base::FileReplacement& out, const std::string& name, const void* data,
                   std::size_t size) {
  if (!out.write_all(data, size)) {
    const int error = errno;
    fail_file_system(name, std::string("could not be written: ") + std::strerror(error), error);
  }
}

}  // namespace celconv
