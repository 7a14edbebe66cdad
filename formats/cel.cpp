/*
 * Reads, writes and examines CEL files held in memory, taking field positions from the constants
 * in the header. Reading is layered: read_fields accepts the magic and 32 header bytes, view adds
 * the length checks and returns spans into the caller's bytes, and decode adds the depth,
 * compression and palette checks before copying the picture out. encode goes the other way, from a
 * picture to a whole file. inspect takes a separate path that reports a fault where the others
 * return an Error. No state is kept between calls.
 */
#include "formats/cel.h"

#include <algorithm>
#include <string>

namespace formats::cel {
namespace {

std::string str(std::size_t n) {
  return std::to_string(n);
}

std::string size_text(unsigned width, unsigned height) {
  return str(width) + " x " + str(height);
}

// A cut header and a cut palette share this message, which names the 800 bytes both need.
Error cut_off_header(std::size_t length) {
  return Error{"CEL file cut off: its header and palette take " + str(kPixelOffset) +
               " bytes, the file has " + str(length)};
}

Error cut_off_pixels(unsigned width, unsigned height, std::size_t length) {
  return Error{"CEL file cut off: a " + size_text(width, height) + " picture needs " +
               str(file_size(width, height)) + " bytes, the file has " + str(length)};
}

// The fields of 32 header bytes, as stored.
Fields fields_of(const std::uint8_t* header) {
  Fields f;
  f.width = read_u16(header + kWidthOffset);
  f.height = read_u16(header + kHeightOffset);
  f.x = read_u16(header + kXOffset);
  f.y = read_u16(header + kYOffset);
  f.depth = header[kDepthOffset];
  f.compression = header[kCompressionOffset];
  f.size = read_u32(header + kSizeOffset);
  std::copy(header + kReservedOffset, header + kHeaderSize, f.reserved.begin());
  return f;
}

}  // namespace

Result<Fields> read_fields(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* b = bytes.data();
  // The length test must come first, since read_u16 reads two bytes unchecked. A file of 0 or 1
  // bytes is thus reported as not a CEL rather than as cut off.
  if (bytes.size() < 2 || read_u16(b + kMagicOffset) != kMagic) {
    return Error{"not a CEL file (it does not begin with the bytes 19 91)"};
  }
  if (bytes.size() < kHeaderSize) return cut_off_header(bytes.size());
  return fields_of(b);
}

Result<View> view(std::span<const std::uint8_t> bytes) {
  Result<Fields> fields = read_fields(bytes);
  if (!fields) return Error{fields.message()};
  if (bytes.size() < kPixelOffset) return cut_off_header(bytes.size());
  const unsigned width = fields.value().width;
  const unsigned height = fields.value().height;
  // The length needed comes from width and height, not from the stored size field: 2 x 3 needs 800
  // + 6 = 806 bytes. Passing this test keeps both subspans below in range; a zero side gives an
  // empty pixel span.
  if (bytes.size() < file_size(width, height)) return cut_off_pixels(width, height, bytes.size());
  return View{width, height, bytes.subspan(kPaletteOffset, kPaletteSize),
              bytes.subspan(kPixelOffset, std::size_t{width} * height)};
}

Result<Picture> decode(std::span<const std::uint8_t> bytes) {
  Result<Fields> fields = read_fields(bytes);
  if (!fields) return Error{fields.message()};
  if (bytes.size() < kPixelOffset) return cut_off_header(bytes.size());
  const Fields& f = fields.value();
  // Tested before view counts the pixels, so another depth is refused as such and not as a file
  // cut off at one byte a pixel.
  if (f.depth != kDepth || f.compression != kCompressionNone) {
    return Error{"a CEL of depth " + str(f.depth) + " and compression " + str(f.compression) +
                 "; only 8-bit uncompressed pictures (depth " + str(kDepth) + ", compression " +
                 str(kCompressionNone) + ") are read"};
  }
  Result<View> v = view(bytes);
  if (!v) return Error{v.message()};
  if (Status levels = palette::check_levels(v.value().palette, "palette"); !levels) {
    return Error{levels.message()};
  }
  Picture p;
  p.width = f.width;
  p.height = f.height;
  std::copy(v.value().palette.begin(), v.value().palette.end(), p.palette.begin());
  p.pixels.assign(v.value().pixels.begin(), v.value().pixels.end());
  return p;
}

Result<std::vector<std::uint8_t>> encode(const Picture& picture) {
  // Must precede the casts to 16 bits below, where a side of 65536 would become 0.
  if (picture.width > kLargestSide || picture.height > kLargestSide) {
    return Error{"a " + size_text(picture.width, picture.height) +
                 " picture; a CEL file holds at most " + size_text(kLargestSide, kLargestSide)};
  }
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  if (picture.pixels.size() != pixels) {
    return Error{"a " + size_text(picture.width, picture.height) + " picture of " +
                 str(picture.pixels.size()) + " pixels"};
  }
  const Header header = make_header(static_cast<std::uint16_t>(picture.width),
                                    static_cast<std::uint16_t>(picture.height));
  std::vector<std::uint8_t> out;
  out.reserve(file_size(picture.width, picture.height));
  out.insert(out.end(), std::begin(header.bytes), std::end(header.bytes));
  out.insert(out.end(), picture.palette.begin(), picture.palette.end());
  out.insert(out.end(), picture.pixels.begin(), picture.pixels.end());
  return out;
}

namespace {

// A length equal to a boundary belongs to the region starting there: 6 bytes end in kHeader, and
// 800 in kPixels when 806 are needed, but in kNone when 800 are.
Region region_cut_in(std::size_t length, std::size_t needed) {
  if (length < kWidthOffset) return Region::kMagic;
  if (length < kXOffset) return Region::kSize;
  if (length < kHeaderSize) return Region::kHeader;
  if (length < kPixelOffset) return Region::kPalette;
  if (length < needed) return Region::kPixels;
  return Region::kNone;
}

Fault first_fault(Region cut_in, bool magic) {
  // Relies on the order of Region, in which kMagic and kSize come first; they return here, so only
  // kNone reaches the default below.
  if (cut_in <= Region::kSize) return Fault::kNoSize;
  if (!magic) return Fault::kWrongMagic;
  switch (cut_in) {
    case Region::kHeader:
      return Fault::kCutInHeader;
    case Region::kPalette:
      return Fault::kCutInPalette;
    case Region::kPixels:
      return Fault::kCutInPixels;
    default:
      return Fault::kNone;
  }
}

}  // namespace

Inspection inspect(std::span<const std::uint8_t> bytes) {
  // The header bytes there are, the rest zero, read like a whole header.
  std::uint8_t head[kHeaderSize] = {};
  std::copy_n(bytes.begin(), std::min(bytes.size(), kHeaderSize), head);
  Inspection in;
  in.length = bytes.size();
  in.magic = bytes.size() >= kWidthOffset && read_u16(head + kMagicOffset) == kMagic;
  in.fields = fields_of(head);
  const Fields& f = in.fields;
  // Below 6 bytes needed stays 0, because a half-read height would mislead: 259 is stored as 03
  // 01, and with its second byte cut off would read as 3.
  if (bytes.size() >= kXOffset) in.needed = file_size(f.width, f.height);
  in.cut_in = region_cut_in(bytes.size(), in.needed);
  in.fault = first_fault(in.cut_in, in.magic);
  // No fault means the length reaches needed, so these subspans are in range; they point into the
  // caller's bytes, which must outlive the Inspection's view.
  if (in.ok()) {
    in.view = View{f.width, f.height, bytes.subspan(kPaletteOffset, kPaletteSize),
                   bytes.subspan(kPixelOffset, std::size_t{f.width} * f.height)};
  }
  return in;
}

}  // namespace formats::cel
