// PCX layout: a 128-byte header, the picture's lines (each colour plane of a
// line in turn, bytes_per_line bytes each), run-length encoded as one
// stream, and for 256-colour pictures the byte 0C and a palette of 768
// bytes at the very end.
#include "formats/pcx_pictures.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "formats/bytes.h"
#include "formats/pcx.h"

namespace formats::pcx {
namespace {

constexpr std::size_t kHeaderBytes = kHeaderSize;
constexpr std::size_t kPaletteBytes = kPaletteSize;
constexpr std::uint8_t kRunFlag = kRunFlags;
constexpr unsigned kLongestRun = kRunCount;
// Two bytes of run-length encoding give at most 63 bytes of lines.
constexpr std::uint64_t kMostBytesPerEncodedByte = 32;

std::string str(std::uint64_t n) {
  return std::to_string(n);
}

bool is_readable_depth(unsigned bits, unsigned planes) {
  if (bits == 8) return planes == 1 || planes == 3;
  if (bits == 1) return planes >= 1 && planes <= 4;
  return (bits == 2 || bits == 4) && planes == 1;
}

// Writers pad a plane's line to an even number of bytes or to four; lines
// far longer than that would have a narrow picture cost what a wide one does.
std::size_t most_line_bytes(std::size_t needed) {
  return 2 * needed + 16;
}

// The lines as stored, the run-length encoding undone; short when the data
// runs out first.
std::vector<std::uint8_t> unpack_lines(const std::uint8_t* data, std::size_t size, bool encoded,
                                       std::size_t total, std::size_t& got) {
  std::vector<std::uint8_t> lines(total);
  if (!encoded) {
    got = std::min(size, total);
    std::memcpy(lines.data(), data, got);
    return lines;
  }
  const std::uint8_t* p = data;
  const std::uint8_t* const end = data + size;
  std::uint8_t* out = lines.data();
  std::uint8_t* const out_end = out + total;
  while (out < out_end && p < end) {
    const std::uint8_t b = *p++;
    if (b < kRunFlag) {
      *out++ = b;
      continue;
    }
    if (p == end) break;
    const std::size_t run =
        std::min<std::size_t>(b & kLongestRun, static_cast<std::size_t>(out_end - out));
    std::memset(out, *p++, run);
    out += run;
  }
  got = static_cast<std::size_t>(out - lines.data());
  return lines;
}

// Pictures of 1 to 4 bits a pixel in 1 to 4 planes: plane p gives bits
// p * bits and up of each index.
void gather_planes(const std::uint8_t* lines, unsigned bits, unsigned planes, std::size_t bpl,
                   Raster& r) {
  const unsigned mask = (1u << bits) - 1;
  for (unsigned y = 0; y < r.height; ++y) {
    const std::uint8_t* line = lines + std::size_t{y} * planes * bpl;
    std::uint8_t* out = r.pixels.data() + std::size_t{y} * r.width;
    for (unsigned x = 0; x < r.width; ++x) {
      const std::size_t bit = std::size_t{x} * bits;
      const unsigned shift = 8 - bits - bit % 8;
      unsigned index = 0;
      for (unsigned p = 0; p < planes; ++p) {
        index |= ((line[p * bpl + bit / 8] >> shift) & mask) << (p * bits);
      }
      out[x] = static_cast<std::uint8_t>(index);
    }
  }
}

}  // namespace

std::optional<Claim> claim(std::span<const std::uint8_t> bytes) {
  const Result<Header> header = read_header(bytes);
  if (!header) return std::nullopt;
  const Header& h = header.value();
  if (h.xmax < h.xmin || h.ymax < h.ymin) return std::nullopt;
  if (!is_readable_depth(h.bits_per_pixel, h.planes)) return std::nullopt;
  const std::size_t needed = ((std::size_t{h.xmax} - h.xmin + 1) * h.bits_per_pixel + 7) / 8;
  if (h.bytes_per_line < needed || h.bytes_per_line > most_line_bytes(needed)) return std::nullopt;
  return Claim{std::uint64_t{h.xmax} - h.xmin + 1, std::uint64_t{h.ymax} - h.ymin + 1,
               std::uint64_t{h.planes} * h.bytes_per_line};
}

Result<Raster> decode_any(std::span<const std::uint8_t> bytes) {
  const Result<Header> header = read_header(bytes);
  if (!header) return Error{header.message()};
  const Header& h = header.value();
  const std::uint8_t* b = bytes.data();
  const std::size_t size = bytes.size();
  const unsigned encoding = h.encoding;
  const unsigned bits = h.bits_per_pixel;
  const unsigned planes = h.planes;
  const std::size_t bpl = h.bytes_per_line;
  if (encoding > kEncodingRunLength) {
    return Error{"PCX encoding " + str(encoding) +
                 " is unknown (0 is none, 1 run-length encoding)"};
  }
  if (h.xmax < h.xmin || h.ymax < h.ymin) {
    return Error{"the PCX picture window ends before it begins: x " + str(h.xmin) + " to " +
                 str(h.xmax) + ", y " + str(h.ymin) + " to " + str(h.ymax)};
  }
  if (!is_readable_depth(bits, planes)) {
    return Error{"a PCX picture of " + str(bits) + " bit(s) in " + str(planes) +
                 " plane(s); read are 8 bits in 1 or 3 planes, 1 bit in 1 to 4 "
                 "planes, 2 or 4 bits in 1 plane"};
  }
  Raster r;
  r.width = unsigned{h.xmax} - h.xmin + 1;
  r.height = unsigned{h.ymax} - h.ymin + 1;
  const std::size_t needed_bpl = (std::size_t{r.width} * bits + 7) / 8;
  if (bpl < needed_bpl) {
    return Error{"the PCX header gives " + str(bpl) + " bytes a line, too few for " + str(r.width) +
                 " pixels of " + str(bits) + " bit(s) (" + str(needed_bpl) + " are needed)"};
  }
  if (bpl > most_line_bytes(needed_bpl)) {
    return Error{"the PCX header gives " + str(bpl) + " bytes a line, far more than " +
                 str(r.width) + " pixels of " + str(bits) + " bit(s) need (" + str(needed_bpl) +
                 ")"};
  }

  // A 256-colour picture's palette is the last 768 bytes, after the marker.
  const bool paletted8 = bits == 8 && planes == 1;
  const bool marked = paletted8 && palette_source(bytes) == PaletteSource::kAfterMarker;
  const std::size_t data_end = marked ? size - kPaletteBytes - 1 : size;
  const std::size_t data_bytes = data_end - kHeaderBytes;
  const std::uint64_t total = std::uint64_t{r.height} * planes * bpl;
  const std::uint64_t pixel_count = std::uint64_t{r.width} * r.height;
  const std::string cut_off = "PCX pixel data ends before the picture's " + str(pixel_count) +
                              " pixels (" + str(r.width) + " x " + str(r.height) + ")";
  // Judged before the lines' memory is taken, so that a few bytes claiming a
  // vast picture cost nothing.
  if (total > (encoding ? kMostBytesPerEncodedByte : 1) * data_bytes) return Error{cut_off};
  // A 32-bit build (the page's) has no memory of that size to take.
  if (!std::in_range<std::size_t>(total) || !std::in_range<std::size_t>(pixel_count * 4)) {
    return Error{"a " + str(r.width) + " x " + str(r.height) +
                 " picture is larger than this machine's memory"};
  }

  std::size_t got = 0;
  const std::vector<std::uint8_t> lines = unpack_lines(b + kHeaderBytes, data_bytes, encoding == 1,
                                                       static_cast<std::size_t>(total), got);
  if (got < total) {
    return Error{cut_off + ", in row " + str(got / (planes * bpl) + 1)};
  }

  if (bits == 8 && planes == 3) {
    r.pixels.resize(static_cast<std::size_t>(pixel_count * 4));
    for (unsigned y = 0; y < r.height; ++y) {
      const std::uint8_t* red = lines.data() + std::size_t{y} * 3 * bpl;
      std::uint8_t* out = r.pixels.data() + std::size_t{y} * r.width * 4;
      for (unsigned x = 0; x < r.width; ++x) {
        out[4 * x] = red[x];
        out[4 * x + 1] = red[bpl + x];
        out[4 * x + 2] = red[2 * bpl + x];
        out[4 * x + 3] = 255;
      }
    }
    return r;
  }

  r.indexed = true;
  r.pixels.resize(static_cast<std::size_t>(pixel_count));
  if (paletted8) {
    for (unsigned y = 0; y < r.height; ++y) {
      std::memcpy(r.pixels.data() + std::size_t{y} * r.width, lines.data() + y * bpl, r.width);
    }
    // Without the marker the last 768 bytes are taken all the same, as the
    // library's reader takes them; a file too short to hold them has none.
    if (size >= kMinimumSize) {
      r.colours.assign(b + size - kPaletteBytes, b + size);
      if (!marked) {
        r.note =
            "no palette marker (0x0C) 769 bytes from the end; the palette is the last 768 "
            "bytes, with no marker 0x0C before them: they may be picture data";
      }
    } else {
      for (unsigned k = 0; k < 256; ++k) r.colours.insert(r.colours.end(), 3, std::uint8_t(k));
      r.note =
          "no palette at the end of the PCX file, which is too short to hold one: its "
          "indices are taken as grey levels";
    }
    return r;
  }

  gather_planes(lines.data(), bits, planes, bpl, r);
  const unsigned entries = 1u << (bits * planes);
  r.colours.assign(b + kHeaderPaletteOffset, b + kHeaderPaletteOffset + 3 * entries);
  if (entries == 2 && std::equal(r.colours.begin(), r.colours.begin() + 3, r.colours.begin() + 3)) {
    r.colours = {0, 0, 0, 255, 255, 255};
    r.note = "the PCX header's two colours are alike: read as black and white";
  }
  return r;
}

std::vector<std::uint8_t> encode_8bit(unsigned width, unsigned height, const std::uint8_t* pixels,
                                      const std::uint8_t* palette8) {
  // Lines of an even length, as the format asks, wherever the width leaves
  // room for the padding byte.
  const std::size_t bpl = width % 2 && width < 0xFFFF ? width + 1u : width;
  std::vector<std::uint8_t> out(kHeaderBytes, 0);
  out[0] = kManufacturer;
  out[1] = 5;  // the version that has a 256-colour palette
  out[2] = 1;
  out[3] = 8;
  formats::write_u16(&out[8], static_cast<std::uint16_t>(width - 1));
  formats::write_u16(&out[10], static_cast<std::uint16_t>(height - 1));
  formats::write_u16(&out[12], 72);
  formats::write_u16(&out[14], 72);
  std::memcpy(&out[kHeaderPaletteOffset], palette8, 48);
  out[kPlanesOffset] = 1;
  formats::write_u16(&out[kBytesPerLineOffset], static_cast<std::uint16_t>(bpl));
  formats::write_u16(&out[68], 1);  // colour, not greys

  std::vector<std::uint8_t> line(bpl, 0);
  out.reserve(kHeaderBytes + std::size_t{height} * bpl + kPaletteBytes + 1);
  for (unsigned y = 0; y < height; ++y) {
    std::memcpy(line.data(), pixels + std::size_t{y} * width, width);
    for (std::size_t x = 0; x < bpl;) {
      const std::uint8_t v = line[x];
      std::size_t run = 1;
      while (x + run < bpl && run < kLongestRun && line[x + run] == v) ++run;
      if (run > 1 || v >= kRunFlag) out.push_back(static_cast<std::uint8_t>(kRunFlag | run));
      out.push_back(v);
      x += run;
    }
  }
  out.push_back(kPaletteMarker);
  out.insert(out.end(), palette8, palette8 + kPaletteBytes);
  return out;
}

}  // namespace formats::pcx
