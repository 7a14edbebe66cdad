// Header fields of the kit's files, for people and scripts to read. Each
// format's fields are printed as stored; the file is then checked by the same
// reader that a conversion would use.
#include "tools/convert/file_info.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "formats/cel_format.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/output_file.h"

namespace celconv {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kRsdSignature[] = "SAVEtheB52s";

// Highest level and number of distinct colours of a palette.
void print_palette(std::FILE* out, const std::uint8_t* palette) {
  std::set<std::uint32_t> colours;
  unsigned highest = 0;
  for (std::size_t k = 0; k < 256; ++k) {
    const std::uint8_t* e = palette + 3 * k;
    colours.insert(std::uint32_t{e[0]} << 16 | std::uint32_t{e[1]} << 8 | e[2]);
    highest = std::max({highest, unsigned{e[0]}, unsigned{e[1]}, unsigned{e[2]}});
  }
  std::fprintf(out, "palette: 256 entries, %zu distinct colours, highest level %u\n",
               colours.size(), highest);
}

void print_cel(const std::string& name, const Bytes& b, std::FILE* out) {
  std::fprintf(out, "format: CEL\n");
  if (b.size() >= cel::kHeaderSize) {
    const std::uint8_t* h = b.data();
    std::fprintf(out, "magic: 0x%04X\n", unsigned{cel::read_u16(h + cel::kMagicOffset)});
    const unsigned width = cel::read_u16(h + cel::kWidthOffset);
    const unsigned height = cel::read_u16(h + cel::kHeightOffset);
    std::fprintf(out, "width: %u\nheight: %u\n", width, height);
    std::fprintf(out, "x: %u\ny: %u\n", unsigned{cel::read_u16(h + cel::kXOffset)},
                 unsigned{cel::read_u16(h + cel::kYOffset)});
    std::fprintf(out, "depth: %u\ncompression: %u\n", unsigned{h[cel::kDepthOffset]},
                 unsigned{h[cel::kCompressionOffset]});
    std::fprintf(out, "size: %lu\n",
                 static_cast<unsigned long>(cel::read_u32(h + cel::kSizeOffset)));
    std::fprintf(out, "reserved:");
    for (std::size_t i = cel::kReservedOffset; i < cel::kHeaderSize; ++i) {
      std::fprintf(out, " %02X", unsigned{h[i]});
    }
    std::fprintf(out, "\n");
    if (b.size() >= cel::kPixelOffset) print_palette(out, h + cel::kPaletteOffset);
    std::fprintf(out, "length: %zu bytes, the picture needs %zu\n", b.size(),
                 cel::file_size(width, height));
  }
  read_cel(name);
}

void print_pcx(const std::string& name, const Bytes& b, std::FILE* out) {
  std::fprintf(out, "format: PCX\n");
  if (b.size() >= kPcxHeaderBytes) {
    const PcxHeader h = pcx_header(b.data());
    std::fprintf(out, "manufacturer: 0x%02X\nversion: %u\nencoding: %u\nbits per pixel: %u\n",
                 unsigned{h.manufacturer}, unsigned{h.version}, unsigned{h.encoding},
                 unsigned{h.bits_per_pixel});
    std::fprintf(out, "window: %u %u %u %u\n", unsigned{h.xmin}, unsigned{h.ymin}, unsigned{h.xmax},
                 unsigned{h.ymax});
    std::fprintf(out, "resolution: %u x %u dpi\n", unsigned{h.hdpi}, unsigned{h.vdpi});
    std::fprintf(out, "planes: %u\nbytes per line: %u\npalette type: %u\n", unsigned{h.planes},
                 unsigned{h.bytes_per_line}, unsigned{h.palette_type});
    if (b.size() >= kPcxHeaderBytes + kPaletteBytes + 1) {
      const bool marked = b[b.size() - kPaletteBytes - 1] == kPcxPaletteMarker;
      std::fprintf(out, "palette marker: %s\n", marked ? "0x0C" : "missing");
    }
    std::fprintf(out, "length: %zu bytes\n", b.size());
  }
  read_pcx(name);
}

void print_rsd(const std::string& name, const Bytes& b, std::FILE* out) {
  std::fprintf(out, "format: RSD\nsignature: %s\n", kRsdSignature);
  if (b.size() >= kRsdHeaderBytes) {
    std::fprintf(out, "count: %d\n",
                 static_cast<std::int16_t>(cel::read_u16(b.data() + kRsdHeaderBytes - 2)));
  }
  const RsdLayout layout = rsd_layout(name, b);
  for (std::size_t i = 0; i < layout.records.size(); ++i) {
    const RsdLayout::Record& r = layout.records[i];
    std::fprintf(out, "sprite %zu: %u x %u at %zu\n", i, r.width, r.height, r.offset);
  }
  std::fprintf(out, "length: %zu bytes, the sprites need %zu\n", b.size(), layout.length);
}

void print_pal(const std::string& name, const Bytes& b, std::FILE* out) {
  std::fprintf(out, "format: PAL\n");
  print_palette(out, b.data());
  std::fprintf(out, "length: %zu bytes\n", b.size());
  read_pal(name);
}

}  // namespace

void print_info(const std::string& name, std::FILE* out) {
  const Bytes b = read_whole_file(name);
  if (b.size() >= sizeof kRsdSignature &&
      std::memcmp(b.data(), kRsdSignature, sizeof kRsdSignature) == 0) {
    print_rsd(name, b, out);
  } else if (b.size() >= 2 && cel::read_u16(b.data()) == cel::kMagic) {
    print_cel(name, b, out);
  } else if (b.size() == kPaletteBytes) {
    // Before PCX: a palette may well begin with the byte 0A, but a PCX
    // picture is longer than a palette alone.
    print_pal(name, b, out);
  } else if (!b.empty() && b[0] == kPcxManufacturer) {
    print_pcx(name, b, out);
  } else {
    fail(name, "not a CEL, PCX, RSD or PAL file");
  }
}

}  // namespace celconv
