// Inputs read as far as their format needs, from a file, a pipe or a
// device alike, or from the locked output they are also the input of.
#include "tools/convert/input_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/bounded_read.h"
#include "formats/read_bound.h"
#include "tools/convert/output_file.h"

namespace celconv {
namespace {

// Reads until `bytes` holds `want` bytes or the input ends; false on a
// read error, with `why`. The buffer grows with what arrives, never ahead
// of it, so a header that claims much costs nothing until the bytes come.
bool fill(int fd, std::vector<std::uint8_t>& bytes, std::size_t want, bool& ended,
          base::Failure& why) {
  std::vector<std::uint8_t> block(64 * 1024);
  while (!ended && bytes.size() < want) {
    const std::size_t chunk = std::min(want - bytes.size(), block.size());
    const ssize_t n = read(fd, block.data(), chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = errno == EISDIR ? base::Failure::of(base::Refusal::kFolder)
                            : base::Failure::system(errno);
      return false;
    }
    // Room is taken by doubling, as a vector would, but never past `want`.
    const std::size_t size = bytes.size() + static_cast<std::size_t>(n);
    if (size > bytes.capacity())
      bytes.reserve(std::min(want, std::max(size, 2 * bytes.capacity())));
    bytes.insert(bytes.end(), block.data(), block.data() + n);
    ended = n == 0;
  }
  return true;
}

// How many bytes a file that begins with `head` can need (formats/read_bound.h).
std::size_t needed(const std::string& name, const std::vector<std::uint8_t>& head,
                   std::uint64_t max_pixels, Input& in, bool read_oversized, std::size_t at_least) {
  formats::ReadBound bound = formats::read_bound(head, max_pixels);
  bound.bytes = std::max(bound.bytes, at_least);
  if (bound.over_limit) {
    if (!read_oversized) fail_pixels(name, bound.claimed_pixels, max_pixels, "CEL picture");
    in.too_many = bound.claimed_pixels;
  }
  return bound.bytes;
}

// The input read from the locked file it is also the output of.
Input read_held(base::FileReplacement& held, const std::string& name, std::uint64_t max_pixels,
                bool read_oversized, std::size_t at_least) {
  Input in;
  bool longer = false;
  if (!held.read_original(in.bytes, formats::kBoundHeadBytes, &longer)) {
    fail_file_system(name, refusal_reason("cannot be read: ", held.failure()),
                     held.failure().error_number());
  }
  const std::size_t limit = needed(name, in.bytes, max_pixels, in, read_oversized, at_least);
  if (longer || in.bytes.size() > limit) {
    if (!held.read_original(in.bytes, limit, &in.longer)) {
      fail_file_system(name, refusal_reason("cannot be read: ", held.failure()),
                       held.failure().error_number());
    }
  }
  return in;
}

}  // namespace

void fail_pixels(const std::string& name, std::uint64_t pixels, std::uint64_t max_pixels,
                 const std::string& what) {
  fail(name, "a " + what + " of " + std::to_string(pixels) + " pixels; celconv reads at most " +
                 std::to_string(max_pixels) + " (--max-pixels N sets the limit)");
}

Input read_input(const std::string& name, std::uint64_t max_pixels, bool read_oversized,
                 std::size_t at_least) {
  if (base::FileReplacement* held = ConversionInPlace::input(name)) {
    return read_held(*held, name, max_pixels, read_oversized, at_least);
  }
  base::Failure why;
  const int fd = base::open_for_reading(name.c_str(), why);
  if (fd < 0) fail_file_system(name, refusal_reason("cannot be opened: ", why), why.error_number());
  struct Close {
    int fd;
    ~Close() { close(fd); }
  } closer{fd};

  Input in;
  bool ended = false;
  if (!fill(fd, in.bytes, formats::kBoundHeadBytes, ended, why)) {
    fail_file_system(name, refusal_reason("cannot be read: ", why), why.error_number());
  }
  const std::size_t limit = needed(name, in.bytes, max_pixels, in, read_oversized, at_least);
  if (!fill(fd, in.bytes, limit, ended, why)) {
    fail_file_system(name, refusal_reason("cannot be read: ", why), why.error_number());
  }
  if (in.bytes.size() > limit) {
    in.bytes.resize(limit);
    in.longer = true;
  }
  // One byte more tells whether the input goes on.
  if (!ended && !in.longer && in.bytes.size() == limit) {
    std::uint8_t next;
    ssize_t n;
    while ((n = read(fd, &next, 1)) < 0 && errno == EINTR) {
    }
    in.longer = n > 0;
  }
  return in;
}

}  // namespace celconv
