// Header fields of the kit's files, for people and scripts to read. Each
// format's fields are printed as stored; the same bytes are then checked by
// the decoder that a conversion would use.
#include "tools/convert/file_info.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "formats/bmp.h"
#include "formats/cel.h"
#include "formats/gif.h"
#include "formats/palette.h"
#include "formats/pcx.h"
#include "formats/pcx_pictures.h"
#include "formats/rsd.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/output_file.h"

namespace celconv {
namespace {

namespace cel = formats::cel;
namespace pcx = formats::pcx;
namespace rsd = formats::rsd;

// Highest level and number of distinct colours of a palette.
void print_palette(std::FILE* out, const std::uint8_t* palette) {
  // Entries are compared as the raw bytes stored, before any check of their range. A highest level
  // above 63 therefore shows that the palette does not hold 6-bit levels.
  std::set<std::uint32_t> colours;
  unsigned highest = 0;
  for (std::size_t k = 0; k < kPaletteEntries; ++k) {
    // Reads 768 bytes from `palette` with no length to check against, so each caller must know
    // that they are there.
    const std::uint8_t* e = palette + 3 * k;
    colours.insert(std::uint32_t{e[0]} << 16 | std::uint32_t{e[1]} << 8 | e[2]);
    highest = std::max({highest, unsigned{e[0]}, unsigned{e[1]}, unsigned{e[2]}});
  }
  std::fprintf(out, "palette: %u entries, %zu distinct colours, highest level %u\n",
               kPaletteEntries, colours.size(), highest);
}

void print_cel(const std::string& name, Bytes b, const std::string& length,
               std::uint64_t max_pixels, std::uint64_t too_many, std::FILE* out) {
  std::fprintf(out, "format: CEL\n");
  // When the fields cannot be read nothing is printed for them, and the decoder at the end is left
  // to say why.
  if (const formats::Result<cel::Fields> fields = cel::read_fields(b)) {
    const cel::Fields& f = fields.value();
    std::fprintf(out, "magic: 0x%04X\n", unsigned{cel::kMagic});
    std::fprintf(out, "width: %u\nheight: %u\n", f.width, f.height);
    std::fprintf(out, "x: %u\ny: %u\n", f.x, f.y);
    std::fprintf(out, "depth: %u\ncompression: %u\n", f.depth, f.compression);
    std::fprintf(out, "size: %lu\n", static_cast<unsigned long>(f.size));
    std::fprintf(out, "reserved:");
    for (std::uint8_t r : f.reserved) std::fprintf(out, " %02X", unsigned{r});
    std::fprintf(out, "\n");
    // The palette lies before the pixels, so a file that reaches the pixel offset holds all of it,
    // even if the picture itself is cut short.
    if (b.size() >= cel::kPixelOffset) print_palette(out, b.data() + cel::kPaletteOffset);
    std::fprintf(out, "length: %s bytes, the picture needs %zu\n", length.c_str(),
                 cel::file_size(f.width, f.height));
  }
  // Must come before the decoder: read_input took in only max_pixels of an oversized picture, and
  // those bytes would be judged as a file cut short.
  if (too_many > 0) fail_pixels(name, too_many, max_pixels, "CEL picture");
  // Called for its checks alone; the picture is dropped, and a refusal becomes the Failure that
  // follows the printed fields.
  decode_cel(name, b);
}

void print_pcx(const std::string& name, Bytes b, const std::string& length, std::FILE* out) {
  std::fprintf(out, "format: PCX\n");
  if (const formats::Result<pcx::Header> header = pcx::read_header(b)) {
    const pcx::Header& h = header.value();
    std::fprintf(out, "manufacturer: 0x%02X\nversion: %u\nencoding: %u\nbits per pixel: %u\n",
                 unsigned{h.manufacturer}, unsigned{h.version}, unsigned{h.encoding},
                 unsigned{h.bits_per_pixel});
    // The corners are printed as stored, not turned into a width and height, so a window that
    // makes no sense can still be seen.
    std::fprintf(out, "window: %u %u %u %u\n", unsigned{h.xmin}, unsigned{h.ymin}, unsigned{h.xmax},
                 unsigned{h.ymax});
    std::fprintf(out, "resolution: %u x %u dpi\n", unsigned{h.hdpi}, unsigned{h.vdpi});
    std::fprintf(out, "planes: %u\nbytes per line: %u\npalette type: %u\n", unsigned{h.planes},
                 unsigned{h.bytes_per_line}, unsigned{h.palette_type});
    // Only a picture of 256 colours keeps its palette at the end.
    if (b.size() > pcx::kMinimumSize && h.bits_per_pixel == 8 && h.planes == 1) {
      const pcx::PaletteSource source = pcx::palette_source(b);
      std::fprintf(out, "palette marker: %s\n",
                   source == pcx::PaletteSource::kAfterMarker ? "0x0C" : "missing");
      std::fprintf(out, "palette source: %s\n", palette_origin(source));
    }
    std::fprintf(out, "length: %s bytes\n", length.c_str());
  }
  // Checked without a warning: the lines above have said it.
  value_or_fail(name, pcx::decode_any(b));
}

// GIF and BMP: what the picture holds, as their readers give it.
void print_picture(const std::string& name, const char* format,
                   const formats::Result<formats::Raster>& decoded, std::FILE* out) {
  // Printed before the result is looked at, so a damaged picture still has its format named ahead
  // of the Failure.
  std::fprintf(out, "format: %s\n", format);
  const formats::Raster& r = value_or_fail(name, decoded);
  std::fprintf(out, "width: %u\nheight: %u\n", r.width, r.height);
  if (r.indexed) {
    std::fprintf(out, "palette: %zu entries\n", r.entries());
    std::size_t clear = 0;
    // Adds 1 for each entry whose alpha is exactly 0; partly transparent entries count as opaque,
    // as they do when colours are matched.
    for (std::uint8_t a : r.alpha) clear += a == 0;
    if (clear) std::fprintf(out, "transparent entries: %zu\n", clear);
  } else {
    std::fprintf(out, "palette: none, red, green, blue and alpha for every pixel\n");
  }
  if (!r.note.empty()) std::fprintf(out, "note: %s\n", r.note.c_str());
}

void print_rsd(const std::string& name, Bytes b, const std::string& length, std::FILE* out) {
  std::fprintf(out, "format: RSD\nsignature: %s\n", rsd::kSignature);
  // The prefix is parsed on its own first, so the count is shown even when the sprites after it
  // make the full parse below fail.
  if (const formats::Result<rsd::Layout> prefix = rsd::parse_prefix(b)) {
    std::fprintf(out, "count: %d\n", prefix.value().count);
  }
  const rsd::Layout layout = value_or_fail(name, rsd::parse(b));
  for (std::size_t i = 0; i < layout.records.size(); ++i) {
    const rsd::Record& r = layout.records[i];
    std::fprintf(out, "sprite %zu: %u x %u at %zu\n", i, r.width, r.height, r.offset);
  }
  std::fprintf(out, "length: %s bytes, the sprites need %zu\n", length.c_str(), layout.length);
}

void print_pal(const std::string& name, Bytes b, const std::string& length, std::FILE* out) {
  std::fprintf(out, "format: PAL\n");
  // Needs no length check because print_info comes here only for kPal, which kind_of gives to
  // files of exactly the palette's size. Printing before decode_pal lets the highest level be seen
  // even if the decoder refuses it.
  print_palette(out, b.data());
  std::fprintf(out, "length: %s bytes\n", length.c_str());
  decode_pal(name, b);
}

// The input's length: a regular file's own, or what was read of a stream,
// and "more than" that when it went on past what its format can need.
std::string length_of(const std::string& name, const Input& in) {
  struct stat st;
  // Asks the file system because read_input may have stopped early: the size of in.bytes can be
  // less than the file's. A stream, or a name that stat cannot find, falls through to the count of
  // bytes read.
  if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return std::to_string(st.st_size);
  return (in.longer ? "more than " : "") + std::to_string(in.bytes.size());
}

}  // namespace

// The order of the tests decides between formats: a file of palette size that starts with the CEL
// magic is a CEL, and one that starts with 0A is a PAL.
FileKind kind_of(Bytes b) {
  if (rsd::has_signature(b)) return FileKind::kRsd;
  if (b.size() >= 2 && formats::read_u16(b.data()) == cel::kMagic) return FileKind::kCel;
  // Before PCX: a palette may well begin with the byte 0A, but a PCX picture
  // is longer than a palette alone.
  if (b.size() == formats::palette::kFileSize) return FileKind::kPal;
  // A single byte decides, so kPcx is only a likely answer; print_pcx's decoder settles whether
  // the rest holds up.
  if (!b.empty() && b[0] == pcx::kManufacturer) return FileKind::kPcx;
  return FileKind::kUnknown;
}

void print_info(const std::string& name, std::FILE* out, std::uint64_t max_pixels) {
  // `true` lets a CEL picture over the limit through with in.too_many set, where a conversion
  // would fail at once, so that print_cel can show its header first.
  const Input in = read_input(name, max_pixels, true);
  // A view of in.bytes, so `in` must outlive every use of `b`.
  const Bytes b = in.bytes;
  const std::string length = length_of(name, in);
  const FileKind kind = kind_of(b);
  if (kind == FileKind::kRsd) {
    print_rsd(name, b, length, out);
  } else if (kind == FileKind::kCel) {
    print_cel(name, b, length, max_pixels, in.too_many, out);
  } else if (kind == FileKind::kPal) {
    print_pal(name, b, length, out);
  } else if (kind == FileKind::kPcx) {
    print_pcx(name, b, length, out);
  } else if (formats::gif::looks_like(b)) {
    print_picture(name, "GIF", formats::gif::decode(b), out);
  } else if (formats::bmp::looks_like(b)) {
    print_picture(name, "BMP", formats::bmp::decode(b), out);
  } else {
    fail(name, "not a CEL, PCX, RSD or PAL file (nor a GIF or BMP picture)");
  }
}

}  // namespace celconv
