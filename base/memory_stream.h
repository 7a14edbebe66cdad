// A stdio stream whose bytes stay in memory, for running a tool in-process
// and keeping what it printed: the Python module and the tests do.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace base {

class MemoryStream {
 public:
  MemoryStream() : stream_(open_memstream(&data_, &size_)) {
    if (stream_ == nullptr) throw std::bad_alloc();
  }
  ~MemoryStream() {
    std::fclose(stream_);
    std::free(data_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  std::FILE* stream() const { return stream_; }
  // Everything written so far.
  std::string text() {
    std::fflush(stream_);
    return std::string(data_ != nullptr ? data_ : "", size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

}  // namespace base
