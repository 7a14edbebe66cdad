// Inputs read as far as their format needs, outputs written through a
// temporary.
#include "tools/convert/output_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/bounded_read.h"
#include "formats/bmp.h"
#include "formats/bytes.h"
#include "formats/cel.h"
#include "formats/gif.h"
#include "formats/pcx.h"
#include "formats/pcx_pictures.h"
#include "formats/rsd.h"

namespace celconv {
namespace {

constexpr std::size_t kOtherLimit = 16 * 1024 * 1024;
constexpr std::size_t kHeadBytes = 33;    // a PNG's signature and header chunk
constexpr std::size_t kFirstBytes = 128;  // and a PCX's or BMP's headers
// Room for what a picture's pixels leave out: other chunks, colour
// profiles, a palette at the end.
constexpr std::uint64_t kSlack = 1024 * 1024;

std::size_t bounded(std::uint64_t bytes) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SIZE_MAX / 2));
}
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t big_endian_32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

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
    bytes.insert(bytes.end(), block.data(), block.data() + n);
    ended = n == 0;
  }
  return true;
}

// How many bytes a file that begins with `head` can need.
std::size_t needed(const std::string& name, const std::vector<std::uint8_t>& head,
                   std::uint64_t max_pixels, Input& in, bool read_oversized) {
  namespace cel = formats::cel;
  if (head.size() >= 6 && formats::read_u16(head.data()) == cel::kMagic &&
      !formats::rsd::has_signature(head)) {
    const unsigned width = formats::read_u16(head.data() + cel::kWidthOffset);
    const unsigned height = formats::read_u16(head.data() + cel::kHeightOffset);
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels <= max_pixels) return cel::file_size(width, height);
    if (!read_oversized) fail_pixels(name, pixels, max_pixels, "CEL picture");
    in.too_many = pixels;
    return static_cast<std::size_t>(cel::kPixelOffset + max_pixels);
  }
  if (head.size() >= kHeadBytes && std::memcmp(head.data(), kPngSignature, 8) == 0 &&
      std::memcmp(head.data() + 12, "IHDR", 4) == 0) {
    // Judged against the limit once read (png_files.cpp), as a header that
    // claims more than its file can hold is damaged whatever its size.
    // Deflate never takes much more room than the rows it holds (at most 8
    // bytes a pixel and a filter byte a row); twice that and a mebibyte of
    // other chunks is more than any PNG of the size needs.
    const std::uint64_t width = big_endian_32(head.data() + 16);
    const std::uint64_t height = big_endian_32(head.data() + 20);
    const std::uint64_t pixels = std::min(width * height, max_pixels);
    return static_cast<std::size_t>(2 * (8 * pixels + height) + 1024 * 1024);
  }
  // PCX, BMP and GIF: judged against the limit once read (pictures.cpp);
  // here only bounded by what a picture of the size they claim can need.
  if (!head.empty() && head[0] == formats::pcx::kManufacturer) {
    if (const auto c = formats::pcx::claim(head)) {
      // Run-length encoding at worst doubles every byte of the lines.
      const std::uint64_t rows = std::min(c->height, max_pixels / c->width + 1);
      return bounded(std::max(kSlack, formats::pcx::kHeaderSize + 2 * rows * c->line_bytes +
                                          formats::pcx::kPaletteSize + 1));
    }
  }
  if (const auto c = formats::bmp::claim(head)) {
    if (c->width * c->height <= max_pixels) return bounded(c->file_bytes + kSlack);
  }
  if (const auto screen = formats::gif::screen(head)) {
    // LZW takes at most 12 bits a pixel; the first image is all that is read.
    const std::uint64_t pixels = std::uint64_t{screen->first} * screen->second;
    return bounded(2 * std::min(pixels, max_pixels) + kSlack);
  }
  if (formats::rsd::has_signature(head) && head.size() >= formats::rsd::kHeaderSize) {
    const auto count = static_cast<std::int16_t>(formats::read_u16(head.data() + 12));
    return formats::rsd::kHeaderSize + 2 * std::size_t(std::max<int>(count, 0)) + max_pixels;
  }
  return kOtherLimit;
}

// "cannot be opened: Permission denied", but "is a folder, not a file".
std::string reason(const char* step, const base::Failure& why) {
  if (why.refusal == base::Refusal::kFolder || why.refusal == base::Refusal::kNotRegular ||
      why.refusal == base::Refusal::kProtectedSymlink || why.refusal == base::Refusal::kLink ||
      why.refusal == base::Refusal::kDanglingLink || why.refusal == base::Refusal::kExists) {
    return why.text();
  }
  return std::string(step) + why.text();
}

}  // namespace

void fail_pixels(const std::string& name, std::uint64_t pixels, std::uint64_t max_pixels,
                 const std::string& what) {
  fail(name, "a " + what + " of " + std::to_string(pixels) + " pixels; celconv reads at most " +
                 std::to_string(max_pixels) + " (--max-pixels N sets the limit)");
}

Input read_input(const std::string& name, std::uint64_t max_pixels, bool read_oversized) {
  base::Failure why;
  const int fd = base::open_for_reading(name.c_str(), why);
  if (fd < 0) fail_file_system(name, reason("cannot be opened: ", why), why.error_number());
  struct Close {
    int fd;
    ~Close() { close(fd); }
  } closer{fd};

  Input in;
  bool ended = false;
  if (!fill(fd, in.bytes, kFirstBytes, ended, why)) {
    fail_file_system(name, reason("cannot be read: ", why), why.error_number());
  }
  const std::size_t limit = needed(name, in.bytes, max_pixels, in, read_oversized);
  if (!fill(fd, in.bytes, limit, ended, why)) {
    fail_file_system(name, reason("cannot be read: ", why), why.error_number());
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

void begin_output(base::FileReplacement& out, const std::string& name) {
  if (!out.begin_or_create(name.c_str())) {
    fail_file_system(name, reason("cannot be written: ", out.failure()),
                     out.failure().error_number());
  }
}

void write_or_fail(base::FileReplacement& out, const std::string& name, const void* data,
                   std::size_t size) {
  if (!out.write_all(data, size)) {
    fail_file_system(name, "could not be written: " + out.reason(), out.failure().error_number());
  }
}

}  // namespace celconv
