// Readers and writers of the kit's files for the converter. CEL and PAL are
// taken apart here with the CEL layout's own constants; PCX pictures are
// decoded and RSD sets loaded and saved by the library, once the file has
// been checked here.
#include "tools/convert/kit_files.h"

#include <cstring>

#include "formats/cel_format.h"
#include "tools/convert/output_file.h"

namespace celconv {
namespace {

constexpr char kRsdSignature[] = "SAVEtheB52s";  // and its zero byte: 12 bytes
static_assert(sizeof kRsdSignature + 2 == kRsdHeaderBytes);

std::string str(std::size_t n) {
  return std::to_string(n);
}

std::string size_text(unsigned width, unsigned height) {
  return str(width) + " x " + str(height);
}

}  // namespace

void check_levels(const std::string& name, const std::uint8_t* palette, const char* what) {
  for (std::size_t i = 0; i < kPaletteBytes; ++i) {
    if (palette[i] > kHighestLevel) {
      fail(name, std::string(what) + " entry " + str(i / 3) + " has a level of " + str(palette[i]) +
                     "; palette levels are 6-bit, 0-63");
    }
  }
}

// ------------------------------------------------------------------- CEL

Picture read_cel(const std::string& name) {
  const std::vector<std::uint8_t> bytes = read_whole_file(name);
  const std::uint8_t* b = bytes.data();
  if (bytes.size() < 2 || cel::read_u16(b + cel::kMagicOffset) != cel::kMagic) {
    fail(name, "not a CEL file (it does not begin with the bytes 19 91)");
  }
  if (bytes.size() < cel::kPixelOffset) {
    fail(name, "CEL file cut off: its header and palette take " + str(cel::kPixelOffset) +
                   " bytes, the file has " + str(bytes.size()));
  }
  const unsigned depth = b[cel::kDepthOffset];
  const unsigned compression = b[cel::kCompressionOffset];
  if (depth != cel::kDepth || compression != cel::kCompressionNone) {
    fail(name, "a CEL of depth " + str(depth) + " and compression " + str(compression) +
                   "; only 8-bit uncompressed pictures (depth 8, compression 0) are read");
  }
  Picture p;
  p.width = cel::read_u16(b + cel::kWidthOffset);
  p.height = cel::read_u16(b + cel::kHeightOffset);
  const std::size_t needed = cel::file_size(p.width, p.height);
  if (bytes.size() < needed) {
    fail(name, "CEL file cut off: a " + size_text(p.width, p.height) + " picture needs " +
                   str(needed) + " bytes, the file has " + str(bytes.size()));
  }
  check_levels(name, b + cel::kPaletteOffset, "palette");
  std::memcpy(p.palette.data(), b + cel::kPaletteOffset, kPaletteBytes);
  p.pixels.assign(b + cel::kPixelOffset, b + needed);
  return p;
}

void write_cel(const std::string& name, const Picture& picture) {
  if (picture.width > kCelSide || picture.height > kCelSide) {
    fail(name, "a " + size_text(picture.width, picture.height) +
                   " picture; a CEL file holds at most " + size_text(kCelSide, kCelSide));
  }
  const cel::Header header = cel::make_header(static_cast<std::uint16_t>(picture.width),
                                              static_cast<std::uint16_t>(picture.height));
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, header.bytes, sizeof header.bytes);
    write_or_fail(out, name, picture.palette.data(), kPaletteBytes);
    write_or_fail(out, name, picture.pixels.data(), picture.pixels.size());
  });
}

// ------------------------------------------------------------------- PCX

PcxHeader pcx_header(const std::uint8_t* b) {
  auto word = [b](std::size_t at) { return cel::read_u16(b + at); };
  return PcxHeader{b[0],     b[1],     b[2],     b[3],  word(4),  word(6), word(8),
                   word(10), word(12), word(14), b[65], word(66), word(68)};
}

bool pcx_is_readable(const PcxHeader& h) {
  return h.manufacturer == kPcxManufacturer && h.encoding == 1 && h.bits_per_pixel == 8 &&
         h.xmin == 0 && h.ymin == 0 && h.xmax == rasterlib::kWidth - 1 &&
         h.ymax == rasterlib::kHeight - 1 && h.planes == 1 && h.bytes_per_line == rasterlib::kWidth;
}

PcxPicture read_pcx(const std::string& name) {
  const std::vector<std::uint8_t> bytes = read_whole_file(name);
  if (bytes.empty() || bytes[0] != kPcxManufacturer) {
    fail(name, "not a PCX file (its first byte is not 0A)");
  }
  if (bytes.size() < kPcxHeaderBytes + kPaletteBytes) {
    fail(name, "PCX file cut off: a header and a palette take " +
                   str(kPcxHeaderBytes + kPaletteBytes) + " bytes, the file has " +
                   str(bytes.size()));
  }
  const PcxHeader h = pcx_header(bytes.data());
  if (!pcx_is_readable(h)) {
    const unsigned width = (h.xmax - h.xmin + 1u) & 0xFFFF;
    const unsigned height = (h.ymax - h.ymin + 1u) & 0xFFFF;
    fail(name, "a " + size_text(width, height) + " PCX picture of " + str(h.bits_per_pixel) +
                   " bits in " + str(h.planes) + " plane(s), " + str(h.bytes_per_line) +
                   " bytes a line, encoding " + str(h.encoding) +
                   "; only run-length-encoded 320 x 200 pictures of 8 bits in 1 plane are read");
  }
  PcxPicture pcx;
  Picture& p = pcx.picture;
  p.width = rasterlib::kWidth;
  p.height = rasterlib::kHeight;
  p.pixels.resize(rasterlib::kFrameBytes);
  if (!rasterlib::PCX(name.c_str(), p.pixels.data(), p.palette.data())) {
    fail(name,
         "PCX pixel data ends before the picture's " + str(rasterlib::kFrameBytes) + " pixels");
  }
  std::memcpy(pcx.levels8.data(), bytes.data() + bytes.size() - kPaletteBytes, kPaletteBytes);
  return pcx;
}

// ------------------------------------------------------------------- PAL

Palette read_pal(const std::string& name) {
  const std::vector<std::uint8_t> bytes = read_whole_file(name);
  if (bytes.size() != kPaletteBytes) {
    fail(name, "a PAL file is exactly " + str(kPaletteBytes) + " bytes; this one has " +
                   str(bytes.size()));
  }
  check_levels(name, bytes.data(), "palette");
  Palette palette;
  std::memcpy(palette.data(), bytes.data(), kPaletteBytes);
  return palette;
}

void write_pal(const std::string& name, const Palette& palette) {
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, palette.data(), palette.size());
  });
}

// ------------------------------------------------------------------- RSD

RsdLayout rsd_layout(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < sizeof kRsdSignature ||
      std::memcmp(bytes.data(), kRsdSignature, sizeof kRsdSignature) != 0) {
    fail(name, "not an RSD file (it does not begin with SAVEtheB52s and a zero byte)");
  }
  if (bytes.size() < kRsdHeaderBytes) fail(name, "RSD file cut off before its count");
  RsdLayout layout;
  layout.count = static_cast<std::int16_t>(cel::read_u16(bytes.data() + sizeof kRsdSignature));
  std::size_t at = kRsdHeaderBytes;
  for (int i = 0; i < layout.count; ++i) {
    const std::string where = "RSD file cut off in sprite " + str(i) + " of " + str(layout.count);
    if (bytes.size() - at < 2) fail(name, where);
    const unsigned height = bytes[at];
    const unsigned width = bytes[at + 1];
    at += 2;
    if (bytes.size() - at < std::size_t{width} * height) fail(name, where);
    layout.records.push_back({width, height, at});
    at += std::size_t{width} * height;
  }
  layout.length = at;
  return layout;
}

std::vector<rasterlib::SPRITE> read_rsd(const std::string& name) {
  const RsdLayout layout = rsd_layout(name, read_whole_file(name));
  std::vector<rasterlib::SPRITE> sprites(layout.records.size());
  const auto count = static_cast<std::int16_t>(sprites.size());
  if (count > 0 && rasterlib::load_RSD(sprites.data(), count, name.c_str()) != count) {
    fail(name, "could not be read (not enough memory for its sprites?)");
  }
  return sprites;
}

void write_rsd(const std::string& name, const std::vector<rasterlib::SPRITE>& sprites) {
  if (sprites.size() > kRsdMaxSprites) {
    fail(name, str(sprites.size()) + " sprites; an RSD file holds at most " + str(kRsdMaxSprites));
  }
  // Laid out in memory and written through the temporary's descriptor.
  std::vector<std::uint8_t> bytes(kRsdSignature, kRsdSignature + sizeof kRsdSignature);
  const auto count = static_cast<std::uint16_t>(sprites.size());
  bytes.push_back(static_cast<std::uint8_t>(count));
  bytes.push_back(static_cast<std::uint8_t>(count >> 8));
  for (const rasterlib::SPRITE& s : sprites) {
    bytes.push_back(static_cast<std::uint8_t>(s.WxH));
    bytes.push_back(static_cast<std::uint8_t>(s.WxH >> 8));
    const std::size_t n =
        std::size_t{static_cast<std::uint8_t>(s.WxH >> 8)} * static_cast<std::uint8_t>(s.WxH);
    if (n > 0) bytes.insert(bytes.end(), s.spr, s.spr + n);
  }
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, bytes.data(), bytes.size());
  });
}

}  // namespace celconv
