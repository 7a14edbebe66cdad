// What a tool's run prints, caught in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace rasterkit_py {

// What a tool's run printed, as a string, from a stream in memory.
class CapturedOutput {
 public:
  CapturedOutput() : fp_(open_memstream(&text_, &size_)) {
    if (fp_ == nullptr) throw std::bad_alloc();
  }
  ~CapturedOutput() {
    if (fp_) std::fclose(fp_);
    std::free(text_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::FILE* stream() const { return fp_; }
  // Everything written, without its last newline.
  std::string text() {
    std::fflush(fp_);
    std::string t(text_ ? text_ : "", size_);
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* fp_;
};

}  // namespace rasterkit_py
