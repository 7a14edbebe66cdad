#include "formats/read_bound.h"

#include <algorithm>
#include <cstdint>

#include "formats/bmp.h"
#include "formats/bytes.h"
#include "formats/cel.h"
#include "formats/gif_header.h"
#include "formats/pcx.h"
#include "formats/pcx_pictures.h"
#include "formats/png_header.h"
#include "formats/rsd.h"

namespace formats {
namespace {

// Room for what a picture's pixels leave out: other chunks, colour
// profiles, a palette at the end.
constexpr std::uint64_t kSlack = 1024 * 1024;

// What is read of a file refused from its header: more than the header,
// and more than a bare palette's 768 bytes, which may begin like anything.
constexpr std::size_t kRefusedFromHeader = 4096;

std::size_t bounded(std::uint64_t bytes) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SIZE_MAX / 2));
}

}  // namespace

ReadBound read_bound(std::span<const std::uint8_t> head, std::uint64_t max_pixels) {
  ReadBound r;
  if (head.size() >= 6 && cel::looks_like(head) && !rsd::has_signature(head)) {
    const unsigned width = read_u16(head.data() + cel::kWidthOffset);
    const unsigned height = read_u16(head.data() + cel::kHeightOffset);
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels <= max_pixels) {
      r.bytes = cel::file_size(width, height);
    } else {
      r.over_limit = true;
      r.claimed_pixels = pixels;
      r.bytes = bounded(cel::kPixelOffset + max_pixels);
    }
    return r;
  }
  if (const auto h = png::read_header(head)) {
    // A claim past the limit is settled by the shortest file that could
    // hold it: shorter is damaged, that long is too large. Impossible
    // fields need nothing past the header for the decoder to name them.
    if (!png::is_possible(*h)) {
      r.bytes = kRefusedFromHeader;
    } else if (std::uint64_t{h->width} * h->height > max_pixels) {
      // Past kSlack the claim is refused for the limit either way: a file
      // that long is read no further, so that a header claiming terabytes
      // costs no more memory than one claiming a little over the limit.
      r.bytes = bounded(
          std::max<std::uint64_t>(std::min(png::fewest_bytes(*h), kSlack), kRefusedFromHeader));
    } else {
      r.bytes = bounded(png::most_bytes(*h));
    }
    return r;
  }
  if (pcx::looks_like(head)) {
    // As for a BMP, a claim past the limit or of impossible lines is judged
    // from the header.
    r.bytes = kRefusedFromHeader;
    if (const auto c = pcx::claim(head); c && c->width * c->height <= max_pixels) {
      // Run-length encoding at worst doubles every byte of the lines.
      r.bytes = bounded(std::max(
          kSlack, pcx::kHeaderSize + 2 * c->height * c->line_bytes + pcx::kPaletteSize + 1));
    }
    return r;
  }
  if (bmp::looks_like(head)) {
    // The loader judges a claim past the limit, and the decoder impossible
    // fields, from the headers alone.
    const auto c = bmp::claim(head);
    r.bytes = c && c->width * c->height <= max_pixels ? bounded(c->file_bytes + kSlack)
                                                      : kRefusedFromHeader;
    return r;
  }
  if (const auto screen = gif::screen(head)) {
    // LZW takes at most 12 bits a pixel; the first image is all that is read.
    const std::uint64_t pixels = std::uint64_t{screen->first} * screen->second;
    r.bytes = bounded(2 * std::min(pixels, max_pixels) + kSlack);
    return r;
  }
  if (rsd::has_signature(head) && head.size() >= rsd::kHeaderSize) {
    const auto count = static_cast<std::int16_t>(read_u16(head.data() + rsd::kCountOffset));
    r.bytes = bounded(rsd::kHeaderSize + 2 * std::uint64_t(std::max<int>(count, 0)) + max_pixels);
    return r;
  }
  return r;
}

}  // namespace formats
