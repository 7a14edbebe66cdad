// What a tool's run prints, caught in memory.
#pragma once

#include <string>

#include "base/memory_stream.h"

namespace rasterkit_py {

// What a tool's run printed, as a string: Python's messages and results
// carry no last newline of their own.
class CapturedOutput {
 public:
  std::FILE* stream() const { return memory_.stream(); }
  // Everything written, without its last newline.
  std::string text() {
    std::string t = memory_.text();
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }

 private:
  base::MemoryStream memory_;
};

}  // namespace rasterkit_py
