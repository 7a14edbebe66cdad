// Standard output or error redirected to a memory file for the length of a call.
#include "fuzz/checks/stream_redirect.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzzcheck {

// Swaps the stream's descriptor for an in-memory file with dup2, and swaps the saved duplicate
// back on destruction. The flush before each swap sends text still buffered to the destination it
// was written for.
StreamRedirect::StreamRedirect(std::FILE* stream) : stream_(stream), fd_(fileno(stream)) {
  std::fflush(stream_);
  saved_ = dup(fd_);
  capture_ = memfd_create("captured-output", MFD_CLOEXEC);
  if (saved_ < 0 || capture_ < 0 || dup2(capture_, fd_) < 0) {
    std::perror("rasterkit fuzz: cannot capture the tool's output");
    std::abort();
  }
}

StreamRedirect::~StreamRedirect() {
  std::fflush(stream_);
  dup2(saved_, fd_);
  close(saved_);
  close(capture_);
}

std::string StreamRedirect::text() {
  std::fflush(stream_);
  std::string out;
  char buf[512];
  for (off_t at = 0;;) {
    // pread takes its own offset, so reading leaves alone the file position shared with fd_, where
    // the stream's next write lands.
    const ssize_t n = pread(capture_, buf, sizeof buf, at);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return out;
}

}  // namespace fuzzcheck
