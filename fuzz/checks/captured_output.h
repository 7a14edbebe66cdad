// Standard output of an in-process call, captured into memory: the tools
// print their one line there, and the checks compare it.
#pragma once

#include <string>

namespace fuzzcheck {

// While it lives, everything written to standard output goes into a memory
// file instead; text() gives what was written so far.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::string text();

 private:
  int saved_ = -1;
  int capture_ = -1;
};

}  // namespace fuzzcheck
