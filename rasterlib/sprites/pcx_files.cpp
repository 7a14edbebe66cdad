// 320 x 200 x 256 PCX pictures into a frame buffer, and bare palette files
// (layouts in formats/pcx.h and formats/palette.h). Only headers that
// describe the one shape decoded are accepted. The palette is the file's
// last 768 bytes whether or not the marker byte precedes them, as every
// reader of these pictures takes it; the converter says when it is missing.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/bounded_read.h"
#include "base/uninitialized_array.h"
#include "formats/kind.h"
#include "formats/palette.h"
#include "formats/pcx.h"
#include "rasterlib/rasterlib.h"
#include "rasterlib/sprites/file_bytes.h"
#include "rasterlib/sprites/file_error.h"

namespace rasterlib {
namespace {

namespace pcx = formats::pcx;

// Every honest 320 x 200 picture (at most two bytes a pixel) fits, so it is
// read in one go; longer files are taken in blocks of this size.
constexpr std::size_t kBlockBytes = 256 * 1024;

// Delivered before any pixel is decoded.
void deliver(const formats::Palette& levels, std::uint8_t* palette) {
  if (palette == nullptr) {
    pal_set(levels.data());
  } else {
    std::memcpy(palette, levels.data(), levels.size());
  }
}

// Up to n bytes from the descriptor's position (at offset, if given),
// fewer only at its end or on an error.
std::size_t read_up_to(int fd, std::uint8_t* to, std::size_t n, off_t offset = -1) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = offset < 0 ? read(fd, to + got, n - got)
                                 : pread(fd, to + got, n - got, offset + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

// Everything that follows the open, so that the caller closes on every path.
// A regular file's size comes from its open; anything else must seek.
// Why a file too short for any picture, or with no PCX header, is refused.
std::int16_t refuse(int fd, const char* name, std::span<const std::uint8_t> start) {
  std::uint8_t first[pcx::kHeaderSize];
  if (start.empty()) start = {first, read_up_to(fd, first, sizeof first, 0)};
  if (!pcx::looks_like(start) && is_other_kind(formats::Kind::kPcx, start, 1)) {
    return fail_not_kind(formats::Kind::kPcx, name, start);
  }
  return fail(FileErrorKind::kCutShort, name,
              start.empty() ? "is empty" : "too short for a picture with its palette");
}

std::int16_t cut_short(const char* name) {
  return fail(FileErrorKind::kCutShort, name, "the picture ends before its last row");
}

std::int16_t read_picture(int fd, const struct stat& st, const char* name, std::uint8_t* fb,
                          std::uint8_t* palette) {
  off_t size = st.st_size;
  if (!S_ISREG(st.st_mode)) {
    size = lseek(fd, 0, SEEK_END);
    if (size < 0 || lseek(fd, 0, SEEK_SET) != 0) {
      const int error = errno;  // a pipe: the palette at its end cannot be reached
      return fail(FileErrorKind::kUnreadable, name,
                  "cannot be read: " + base::Failure::system(error).text(), error);
    }
  }
  if (size < static_cast<off_t>(pcx::kMinimumSize)) return refuse(fd, name, {});
  const auto file_bytes = static_cast<std::size_t>(size);

  std::uint8_t levels8[pcx::kPaletteSize];
  const bool whole = file_bytes <= kBlockBytes;
  if (!whole && read_up_to(fd, levels8, pcx::kPaletteSize,
                           size - static_cast<off_t>(pcx::kPaletteSize)) != pcx::kPaletteSize) {
    return cut_short(name);
  }
  const std::size_t capacity = whole ? file_bytes : kBlockBytes;
  const auto buf = base::make_uninitialized_array<std::uint8_t>(capacity);
  const std::size_t got = read_up_to(fd, buf.get(), capacity);
  if (got < (whole ? file_bytes : pcx::kHeaderSize))
    return cut_short(name);  // shorter than it said
  const std::span<const std::uint8_t> block(buf.get(), got);
  const formats::Result<pcx::Header> header = pcx::read_header(block);
  if (!header) return refuse(fd, name, block);
  if (!pcx::describes_screen(header.value())) {
    return fail(FileErrorKind::kUnsupported, name, "not a 320 x 200 picture of 256 colours");
  }
  if (whole) std::memcpy(levels8, block.data() + got - pcx::kPaletteSize, pcx::kPaletteSize);
  deliver(pcx::dac_levels(levels8), palette);

  if (whole) return pcx::decode_pixels(block.subspan(pcx::kHeaderSize), fb) ? 1 : cut_short(name);
  pcx::PixelDecoder decoder(fb);
  decoder.feed(block.subspan(pcx::kHeaderSize));
  while (!decoder.complete()) {
    const std::size_t n = read_up_to(fd, buf.get(), capacity);
    if (n == 0) {
      decoder.finish();
      return cut_short(name);
    }
    decoder.feed({buf.get(), n});
  }
  return 1;
}

}  // namespace

std::int16_t PCX(const char* name, std::uint8_t* fb, std::uint8_t* palette) {
  clear_file_error();
  if (name == nullptr) return fail(FileErrorKind::kNoArgument, name, "no file name given");
  if (fb == nullptr) return fail(FileErrorKind::kNoArgument, name, "no frame buffer given");
  // Opened without waiting for a FIFO's writer; a stream that cannot seek
  // is refused by read_picture, which needs the file's end for the palette.
  // The file is read in a few large blocks, straight into the decoder's
  // buffer, with no stream between.
  base::Failure why;
  struct stat st;
  const int fd = base::open_for_reading(name, why, st);
  if (fd < 0) return fail_to_read(name, why);
  const std::int16_t result = read_picture(fd, st, name, fb, palette);
  close(fd);
  return result;
}

std::int16_t load_PAL(std::uint8_t* palette, const char* name) {
  clear_file_error();
  if (palette == nullptr) return fail(FileErrorKind::kNoArgument, name, "no palette given");
  if (name == nullptr) return fail(FileErrorKind::kNoArgument, name, "no file name given");
  // Bytes after the palette are never read. A short file gives 0 and leaves
  // the caller's palette alone.
  base::Failure why;
  const auto bytes = read_file(name, formats::palette::kFileSize, why);
  if (!bytes) return fail_to_read(name, why);
  const formats::Result<formats::Palette> levels = formats::palette::decode_leading(*bytes);
  if (!levels) {
    // Only a short file fails; one of another kind is said to be so.
    const formats::Result<formats::Kind> kind = formats::identify(*bytes);
    if (kind && kind.value() != formats::Kind::kBarePalette) {
      return fail_not_kind(formats::Kind::kBarePalette, name, *bytes);
    }
    return fail(FileErrorKind::kCutShort, name, bytes->empty() ? "is empty" : levels.message());
  }
  std::memcpy(palette, levels.value().data(), levels.value().size());
  return 1;
}

std::int16_t save_PAL(const std::uint8_t* palette, const char* name) {
  clear_file_error();
  if (palette == nullptr) return fail(FileErrorKind::kNoArgument, name, "no palette given");
  if (name == nullptr) return fail(FileErrorKind::kNoArgument, name, "no file name given");
  base::Failure why;
  if (!write_file(name, {{palette, formats::palette::kFileSize}}, why)) {
    return fail_to_write(name, why);
  }
  return 1;
}

}  // namespace rasterlib
