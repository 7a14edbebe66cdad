// BMP layout: a 14-byte file header ("BM", the file's length, the offset of
// the pixels), an info header whose first word is its own length, the
// colour table, and rows of pixels padded to 4 bytes, bottom row first
// unless the height is negative. All numbers little-endian.
#include "formats/bmp.h"

#include <bit>
#include <cstring>
#include <string>
#include <utility>

#include "formats/bmp_rle.h"
#include "formats/bytes.h"

namespace formats::bmp {
namespace {

// Besides being lengths, these sizes serve as offsets: the info header begins at byte 14, and the
// bit-field masks at 14 + 40 = 54, whichever of the longer headers the file has.
constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kCoreHeaderBytes = 12;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;

std::uint32_t u32(const std::uint8_t* p) {
  return formats::read_u32(p);
}

std::string str(std::uint64_t n) {
  return std::to_string(n);
}

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
  // Zero marks a channel the picture doesn't have.
  std::uint32_t mask = 0;
  unsigned shift = 0;
  std::uint32_t top = 0;  // the largest value the field holds
  std::uint8_t of(std::uint32_t px) const {
    // An absent channel reads as full, so pixels without an alpha mask come out opaque. The early
    // return also keeps the division below away from a top of 0. With a five-bit field, top is 31
    // and a stored 16 gives 16 * 255 / 31 = 131.
    if (mask == 0) return 255;
    // Brought to 8 bits as the common readers bring it, dropping the remainder.
    return static_cast<std::uint8_t>(((px & mask) >> shift) * 255 / top);
  }
};

// The shift is the count of zero bits below the mask, and top is the mask moved down by it: 0x03E0
// gives shift 5 and top 31. A zero mask returns early with the defaults.
Channel channel(std::uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  c.shift = static_cast<unsigned>(std::countr_zero(mask));
  c.top = mask >> c.shift;
  return c;
}

bool is_read_depth(unsigned bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// A run-length code counts only at its own depth. For a mismatched pair claim falls back on plain
// row sizes, while decode refuses the file.
bool is_run_length(std::uint32_t compression, unsigned bits) {
  return (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4);
}

// The most bytes a sensible run-length stream takes: a two-byte code for
// every pixel, an end-of-row code for every row, an end-of-picture code.
std::uint64_t most_run_length_bytes(std::uint64_t width, std::uint64_t height) {
  // A 10 x 4 picture gives 80 + 8 + 2 = 90 bytes.
  return 2 * width * height + 2 * height + 2;
}

}  // namespace

bool looks_like(std::span<const std::uint8_t> b) {
  return b.size() >= 2 && b[0] == 'B' && b[1] == 'M';
}

// Works out from the headers alone the picture's size and how many bytes the file should span, so
// the buffer need not hold the colour table or pixels. It is looser than decode: planes, zero
// sizes and unsupported compressions pass here.
std::optional<Claim> claim(std::span<const std::uint8_t> b) {
  if (!looks_like(b) || b.size() < kFileHeaderBytes + kCoreHeaderBytes) return std::nullopt;
  const std::uint8_t* info = b.data() + kFileHeaderBytes;
  const bool core = u32(info) == kCoreHeaderBytes;
  if (!core && b.size() < kFileHeaderBytes + kInfoHeaderBytes) return std::nullopt;
  // The 12-byte header holds unsigned 16-bit sizes, the others signed 32-bit ones. Both go into 64
  // bits, so that negating the lowest 32-bit height below cannot overflow.
  const std::int64_t width =
      core ? formats::read_u16(info + 4) : static_cast<std::int32_t>(u32(info + 4));
  std::int64_t height =
      core ? formats::read_u16(info + 6) : static_cast<std::int32_t>(u32(info + 8));
  const unsigned bits = formats::read_u16(info + (core ? 10 : 14));
  const std::uint32_t compression = core ? kRgb : u32(info + 16);
  // The 12-byte header needs no test, having been recognised by its length already.
  if (!core && std::string(header_name(u32(info))) == "unknown") return std::nullopt;
  if (!is_read_depth(bits) || u32(b.data() + 10) > kMostPixelOffset) return std::nullopt;
  if (height < 0) height = -height;
  if (width < 0) return std::nullopt;
  // Both are at most 2^31 here, so even at 32 bits a pixel the products and the sum below fit in
  // 64 bits.
  const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
  // Rounds a row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) /
  // 32 = 4 words, 16 bytes.
  const std::uint64_t row_bytes = (w * bits + 31) / 32 * 4;
  const std::uint64_t pixel_bytes =
      is_run_length(compression, bits) ? most_run_length_bytes(w, h) : row_bytes * h;
  // The total counts from the file's first byte. For run-length data it is an upper estimate, for
  // plain rows the exact end of the pixels.
  return Claim{w, h, u32(b.data() + 10) + pixel_bytes};
}

// Reports the header's fields without judging whether decode would take the picture. Eighteen
// bytes are enough to learn the info header's length; the rest of that header must then be present
// too.
std::optional<Header> read_header(std::span<const std::uint8_t> b) {
  if (!looks_like(b) || b.size() < kFileHeaderBytes + 4) return std::nullopt;
  const std::uint8_t* info = b.data() + kFileHeaderBytes;
  Header h;
  h.info_bytes = u32(info);
  // Comes before the fields are read, since a known length is at least 12 and so covers those the
  // core branch takes.
  if (std::string(header_name(h.info_bytes)) == "unknown") return std::nullopt;
  if (b.size() < kFileHeaderBytes + h.info_bytes) return std::nullopt;
  if (h.info_bytes == kCoreHeaderBytes) {
    h.width = formats::read_u16(info + 4);
    h.height = formats::read_u16(info + 6);
    h.bits = formats::read_u16(info + 10);
  } else {
    h.width = static_cast<std::int32_t>(u32(info + 4));
    h.height = static_cast<std::int32_t>(u32(info + 8));
    h.bits = formats::read_u16(info + 14);
    h.compression = u32(info + 16);
  }
  // The height keeps its sign in the result; this flag only spells it out.
  h.top_down = h.height < 0;
  if (h.compression == kBitFields && b.size() >= kFileHeaderBytes + kInfoHeaderBytes + 12) {
    const std::uint8_t* masks = b.data() + kFileHeaderBytes + kInfoHeaderBytes;
    // A fourth mask belongs to the header only from 56 bytes up. After a shorter one those four
    // bytes are something else, so alpha is given as 0. The length check above has already covered
    // them when they are read.
    const bool room_for_alpha = h.info_bytes >= 56;
    h.masks = std::array<std::uint32_t, 4>{u32(masks), u32(masks + 4), u32(masks + 8),
                                           room_for_alpha ? u32(masks + 12) : 0};
  }
  return h;
}

// More than a label: claim and read_header reject a file when this returns "unknown", so a case
// added here widens what they accept. decode keeps its own list of lengths, which has to be
// changed along with it.
const char* header_name(std::uint32_t info_bytes) {
  switch (info_bytes) {
    case kCoreHeaderBytes:
      return "core";
    case kInfoHeaderBytes:
      return "info";
    case 52:
      return "info with RGB masks";
    case 56:
      return "info with RGBA masks";
    case 108:
      return "version 4";
    case 124:
      return "version 5";
  }
  return "unknown";
}

// An unlisted code gives an empty string, which decode tests for to leave the name out of its
// message.
const char* compression_name(std::uint32_t compression) {
  switch (compression) {
    case kRgb:
      return "none";
    case kRle8:
      return "RLE8";
    case kRle4:
      return "RLE4";
    case kBitFields:
      return "bit fields";
    case 4:
      return "JPEG";
    case 5:
      return "PNG";
    case 6:
      return "alpha bit fields";
    case 11:
      return "CMYK";
    case 12:
      return "CMYK RLE8";
    case 13:
      return "CMYK RLE4";
  }
  return "";
}

// Checks run from the file's start onwards, each making the next reads safe to do, and the pixel
// buffer is sized only after the stored data has been measured against the picture. Indexed
// pictures come out as one byte a pixel plus RGB colours, the others as four bytes, RGBA, with the
// top row first in both.
Result<Raster> decode(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* b = bytes.data();
  const std::size_t size = bytes.size();
  if (!looks_like(bytes)) return Error{"not a BMP file (it does not begin with BM)"};
  if (size < kFileHeaderBytes + kCoreHeaderBytes) {
    return Error{"BMP file cut off in its headers (" + str(size) + " bytes)"};
  }
  const std::uint32_t pixel_offset = u32(b + 10);
  const std::uint32_t info_bytes = u32(b + kFileHeaderBytes);
  const std::uint8_t* info = b + kFileHeaderBytes;
  const bool core = info_bytes == kCoreHeaderBytes;
  if (!core && info_bytes != 40 && info_bytes != 52 && info_bytes != 56 && info_bytes != 108 &&
      info_bytes != 124) {
    return Error{"a BMP info header of " + str(info_bytes) +
                 " bytes is not one of the known kinds (12, 40, 52, 56, 108, 124)"};
  }
  // From here on every field of the info header can be read without another size check.
  if (size < kFileHeaderBytes + info_bytes) {
    return Error{"BMP file cut off in its " + str(info_bytes) + "-byte info header"};
  }
  std::int64_t width, height;
  unsigned planes, bits;
  std::uint32_t compression = kRgb, colours_used = 0;
  if (core) {
    width = formats::read_u16(info + 4);
    height = formats::read_u16(info + 6);
    planes = formats::read_u16(info + 8);
    bits = formats::read_u16(info + 10);
  } else {
    width = static_cast<std::int32_t>(u32(info + 4));
    height = static_cast<std::int32_t>(u32(info + 8));
    planes = formats::read_u16(info + 12);
    bits = formats::read_u16(info + 14);
    compression = u32(info + 16);
    colours_used = u32(info + 32);
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  // Capping each side at 24 bits keeps width * height * 4 within 50 bits, so the 64-bit sums
  // further down cannot overflow.
  if (width <= 0 || height == 0 || width > 0xFFFFFF || height > 0xFFFFFF) {
    return Error{"a BMP picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels"};
  }
  if (planes != 1) return Error{"a BMP of " + str(planes) + " planes; BMPs have 1"};
  const bool indexed = bits == 1 || bits == 4 || bits == 8;
  if (!is_read_depth(bits)) return Error{"a BMP of " + str(bits) + " bits a pixel is not read"};
  if (pixel_offset > kMostPixelOffset) {
    return Error{"a BMP whose pixels begin at offset " + str(pixel_offset) +
                 ", past any BMP's headers and colour table"};
  }
  const bool run_length = is_run_length(compression, bits);
  // Caught apart from other compressions because the code itself is supported and only the depth
  // is wrong, which the message can then say.
  if (compression == kRle8 || compression == kRle4) {
    if (!run_length) {
      return Error{"a BMP of " + str(bits) + " bits a pixel compressed as " +
                   compression_name(compression) + "; " + compression_name(compression) +
                   " holds pixels of " + (compression == kRle8 ? "8" : "4") + " bits"};
    }
  } else if (compression != kRgb && !(compression == kBitFields && (bits == 16 || bits == 32))) {
    const std::string name = compression_name(compression);
    return Error{"a compressed BMP (compression " + str(compression) +
                 (name.empty() ? "" : ", " + name) + ") is not read; save it uncompressed"};
  }

  Raster r;
  r.width = static_cast<unsigned>(width);
  r.height = static_cast<unsigned>(height);
  const std::size_t table_at = kFileHeaderBytes + info_bytes;
  if (indexed) {
    const std::uint32_t most = 1u << bits;
    // A count of 0 means a full table, and one too large is cut to what the depth can address: at
    // 4 bits, 0 and 300 both give 16, while 10 stays 10.
    const std::uint32_t entries = colours_used == 0 || colours_used > most ? most : colours_used;
    const std::size_t entry_bytes = core ? 3 : 4;
    if (size < table_at + entries * entry_bytes) {
      return Error{"BMP file cut off in its colour table of " + str(entries) + " entries"};
    }
    for (std::uint32_t k = 0; k < entries; ++k) {
      const std::uint8_t* e = b + table_at + k * entry_bytes;
      // Entries are stored blue, green, red; a fourth byte, where there is one, is skipped.
      r.colours.insert(r.colours.end(), {e[2], e[1], e[0]});
    }
  }
  // All four start with no mask. Alpha stays that way unless the file supplies one, and 24-bit
  // pixels don't use them.
  Channel red, green, blue, alpha;
  if (bits == 16 || bits == 32) {
    if (compression == kBitFields) {
      // Matters only for the 40-byte header, whose masks follow it; from 52 bytes up they lie
      // inside the header, already checked.
      if (size < kFileHeaderBytes + kInfoHeaderBytes + 12) {
        return Error{"BMP file cut off in its colour masks"};
      }
      const std::uint8_t* masks = b + kFileHeaderBytes + kInfoHeaderBytes;
      red = channel(u32(masks));
      green = channel(u32(masks + 4));
      blue = channel(u32(masks + 8));
      if (info_bytes >= 56) alpha = channel(u32(masks + 12));
      if (red.mask == 0 || green.mask == 0 || blue.mask == 0) {
        return Error{"a BMP whose colour masks leave out red, green or blue"};
      }
    } else if (bits == 16) {
      // Without masks, 16-bit pixels hold five bits a channel and the top bit is ignored.
      red = channel(0x7C00), green = channel(0x03E0), blue = channel(0x001F);
    } else {
      // The top byte of an unmasked 32-bit pixel is ignored too, so the picture is opaque.
      red = channel(0xFF0000), green = channel(0xFF00), blue = channel(0xFF);
    }
  }

  r.indexed = indexed;
  if (run_length) {
    // Must precede the subtraction below, which is unsigned and would wrap round.
    if (pixel_offset > size) {
      return Error{"BMP pixel data cut off: the " + std::string(compression_name(compression)) +
                   " data begins at offset " + str(pixel_offset) + ", the file has " + str(size)};
    }
    const std::uint64_t pixel_count = std::uint64_t{r.width} * r.height;
    const std::size_t stream_bytes = size - pixel_offset;
    // Stops a short file with huge stated sides from claiming a huge buffer. Pictures up to the
    // first limit skip the test.
    if (pixel_count > kPixelsWithoutStreamBound &&
        pixel_count > kMostPixelsPerRunByte * stream_bytes) {
      return Error{"BMP pixel data cut off: " + str(stream_bytes) + " bytes of " +
                   compression_name(compression) + " data cannot hold a " + str(r.width) + " x " +
                   str(r.height) + " picture"};
    }
    // A 32-bit build (the page's) has no memory of that size to take.
    if (!std::in_range<std::size_t>(pixel_count)) {
      return Error{"a " + str(r.width) + " x " + str(r.height) +
                   " picture is larger than this machine's memory"};
    }
    r.pixels.resize(static_cast<std::size_t>(pixel_count));
    // The stream is taken to run to the end of the file, as the header's own length for the pixel
    // data isn't consulted.
    const Status done = decode_rle(bytes.subspan(pixel_offset), compression == kRle4, r.width,
                                   r.height, top_down, r.pixels.data());
    if (!done) return Error{done.message()};
    return r;
  }
  const std::uint64_t row_bytes = (std::uint64_t{r.width} * bits + 31) / 32 * 4;
  // Counts the whole rows the file holds, so the last row's padding must be there as well. The row
  // length is never 0, the width being at least 1.
  if (pixel_offset > size || (size - pixel_offset) / row_bytes < r.height) {
    return Error{"BMP pixel data cut off: a " + str(r.width) + " x " + str(r.height) +
                 " picture needs " + str(row_bytes * r.height) + " bytes from offset " +
                 str(pixel_offset) + ", the file has " + str(size)};
  }
  r.pixels.resize(std::size_t{r.width} * r.height * (indexed ? 1 : 4));
  for (unsigned y = 0; y < r.height; ++y) {
    // In a bottom-up file of 3 rows, output row 0 comes from stored row 2.
    const unsigned stored = top_down ? y : r.height - 1 - y;
    const std::uint8_t* row = b + pixel_offset + stored * row_bytes;
    if (indexed) {
      std::uint8_t* out = r.pixels.data() + std::size_t{y} * r.width;
      if (bits == 8) {
        // Copies just the width, leaving the row's padding behind.
        std::memcpy(out, row, r.width);
        continue;
      }
      const unsigned per_byte = 8 / bits, mask = (1u << bits) - 1;
      for (unsigned x = 0; x < r.width; ++x) {
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0; at 1 bit, x = 0 shifts by 7.
        const unsigned shift = 8 - bits * (x % per_byte + 1);
        out[x] = static_cast<std::uint8_t>((unsigned{row[x / per_byte]} >> shift) & mask);
      }
      continue;
    }
    std::uint8_t* out = r.pixels.data() + std::size_t{y} * r.width * 4;
    for (unsigned x = 0; x < r.width; ++x, out += 4) {
      if (bits == 24) {
        const std::uint8_t* p = row + 3 * x;
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
        continue;
      }
      const std::uint32_t px = bits == 16 ? formats::read_u16(row + 2 * x) : u32(row + 4 * x);
      out[0] = red.of(px), out[1] = green.of(px), out[2] = blue.of(px), out[3] = alpha.of(px);
    }
  }
  return r;
}

// Writes an uncompressed 8-bit file with a full table. The caller supplies width * height bytes of
// pixels, top row first and unpadded, and 768 bytes of palette in RGB order with 8-bit levels.
std::vector<std::uint8_t> encode_indexed(unsigned width, unsigned height,
                                         const std::uint8_t* pixels, const std::uint8_t* palette8) {
  const std::size_t row_bytes = (std::size_t{width} + 3) / 4 * 4;
  // 14 + 40 + 1024 = 1078, the same for any picture.
  const std::size_t offset = kFileHeaderBytes + kInfoHeaderBytes + 256 * 4;
  const std::size_t total = offset + row_bytes * height;
  // The zero fill matters: row padding, the reserved header fields and the fourth byte of each
  // colour are not written afterwards.
  std::vector<std::uint8_t> out(total, 0);
  std::uint8_t* b = out.data();
  b[0] = 'B';
  b[1] = 'M';
  formats::write_u32(b + 2, static_cast<std::uint32_t>(total));
  formats::write_u32(b + 10, static_cast<std::uint32_t>(offset));
  std::uint8_t* info = b + kFileHeaderBytes;
  formats::write_u32(info, kInfoHeaderBytes);
  formats::write_u32(info + 4, width);
  // A positive height declares the bottom row first, which the copying loop at the end has to
  // match.
  formats::write_u32(info + 8, height);
  formats::write_u16(info + 12, 1);
  formats::write_u16(info + 14, 8);
  formats::write_u32(info + 16, kRgb);
  formats::write_u32(info + 20, static_cast<std::uint32_t>(row_bytes * height));
  formats::write_u32(info + 24, 2835);  // 72 dots an inch, in dots a metre
  formats::write_u32(info + 28, 2835);
  formats::write_u32(info + 32, 256);
  std::uint8_t* table = info + kInfoHeaderBytes;
  for (unsigned k = 0; k < 256; ++k) {
    table[4 * k] = palette8[3 * k + 2];
    table[4 * k + 1] = palette8[3 * k + 1];
    table[4 * k + 2] = palette8[3 * k];
  }
  for (unsigned y = 0; y < height; ++y) {
    // Source row 0 lands in the last slot, the last source row directly after the colour table.
    std::memcpy(b + offset + (height - 1 - y) * row_bytes, pixels + std::size_t{y} * width, width);
  }
  return out;
}

}  // namespace formats::bmp
