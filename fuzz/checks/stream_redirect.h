// Standard output (or error) of an in-process call, captured into memory:
// the tools print their lines there, and the checks compare them.
#pragma once

#include <cstdio>
#include <string>

namespace fuzzcheck {

// While it lives, everything written to `stream` (standard output unless
// said) goes into a memory file instead; text() gives what was written so far.
class StreamRedirect {
 public:
  explicit StreamRedirect(std::FILE* stream = stdout);
  ~StreamRedirect();
  StreamRedirect(const StreamRedirect&) = delete;
  StreamRedirect& operator=(const StreamRedirect&) = delete;

  std::string text();

 private:
  std::FILE* stream_;
  int fd_;
  int saved_ = -1;
  int capture_ = -1;
};

}  // namespace fuzzcheck
