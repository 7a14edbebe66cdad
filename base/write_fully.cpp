/*
 * Loops on write() until the buffer is used up; a size of zero succeeds without any call.
 */
#include "base/write_fully.h"

#include <unistd.h>

#include <cerrno>

namespace base {

bool write_fully(int fd, const void* data, std::size_t size, Failure& why) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // Retrying a zero could spin forever.
    if (n <= 0) {
      why = Failure::system(n < 0 ? errno : EIO);
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace base
