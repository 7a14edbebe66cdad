// Header fields of every file the converter reads, for people and scripts
// to read. Each format's fields are printed as stored; the same bytes are
// then checked by the decoder that a conversion would use.
#include "tools/convert/file_info.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "formats/bmp_rle.h"
#include "formats/cel.h"
#include "formats/gif.h"
#include "formats/kind.h"
#include "formats/load.h"
#include "formats/palette.h"
#include "formats/palette_text.h"
#include "formats/pcx.h"
#include "formats/pcx_pictures.h"
#include "formats/png.h"
#include "formats/rsd.h"
#include "tools/convert/input_file.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/pictures.h"

namespace celconv {
namespace {

namespace cel = formats::cel;
namespace pcx = formats::pcx;
namespace rsd = formats::rsd;

// Highest level and number of distinct colours of a palette.
void print_palette(std::FILE* out, const std::uint8_t* palette) {
  // A set keeps each colour once, so its size at the end is the number of distinct colours,
  // however often an entry is repeated. The function reads 3 * kPaletteEntries bytes from a bare
  // pointer with no length, so callers must make sure that many are there.
  std::set<std::uint32_t> colours;
  unsigned highest = 0;
  for (std::size_t k = 0; k < kPaletteEntries; ++k) {
    const std::uint8_t* e = palette + 3 * k;
    // Packs the three channels into one number that differs for every different colour: levels 63,
    // 0, 1 become 0x3F0001.
    colours.insert(std::uint32_t{e[0]} << 16 | std::uint32_t{e[1]} << 8 | e[2]);
    highest = std::max({highest, unsigned{e[0]}, unsigned{e[1]}, unsigned{e[2]}});
  }
  std::fprintf(out, "palette: %u entries, %zu distinct colours, highest level %u\n",
               kPaletteEntries, colours.size(), highest);
}

// The stored fields go out first and the refusal or decoding comes last, so a damaged or oversized
// picture still shows what its header claims before the Failure is thrown.
void print_cel(const std::string& name, Bytes b, const std::string& length,
               std::uint64_t max_pixels, std::uint64_t too_many, std::FILE* out) {
  std::fprintf(out, "format: CEL\n");
  if (const formats::Result<cel::Fields> fields = cel::read_fields(b)) {
    const cel::Fields& f = fields.value();
    // The magic is printed from the constant, not from the bytes; the caller has already
    // identified the input as a CEL.
    std::fprintf(out, "magic: 0x%04X\n", unsigned{cel::kMagic});
    std::fprintf(out, "width: %u\nheight: %u\n", f.width, f.height);
    std::fprintf(out, "x: %u\ny: %u\n", f.x, f.y);
    std::fprintf(out, "depth: %u\ncompression: %u\n", f.depth, f.compression);
    std::fprintf(out, "size: %lu\n", static_cast<unsigned long>(f.size));
    std::fprintf(out, "reserved:");
    for (std::uint8_t r : f.reserved) std::fprintf(out, " %02X", unsigned{r});
    std::fprintf(out, "\n");
    // The input may end inside the palette. Since print_palette cannot check a length, the palette
    // is shown only when the bytes reach as far as the first pixel.
    if (b.size() >= cel::kPixelOffset) print_palette(out, b.data() + cel::kPaletteOffset);
    std::fprintf(out, "length: %s bytes, the picture needs %zu\n", length.c_str(),
                 cel::file_size(f.width, f.height));
  }
  // A nonzero too_many is the pixel count that read_input found above the limit and let through so
  // that the fields could be printed. fail_pixels throws, so decode_cel is not reached for such a
  // picture.
  if (too_many > 0) fail_pixels(name, too_many, max_pixels, "CEL picture");
  decode_cel(name, b);
}

// A claim past --max-pixels is refused before the pixels are decoded, as a
// conversion would refuse it.
void check_limit(const std::string& name, Bytes b, formats::Kind kind, std::uint64_t max_pixels) {
  // over_limit gives an error to report, or nothing when the claim is within bounds, and then the
  // caller goes on to decode. Callers must therefore run this before their decoder.
  if (const auto e = formats::over_limit(b, kind, limits_for(~0u, ~0u, "", max_pixels))) {
    fail(name, e->message);
  }
}

void print_pcx(const std::string& name, Bytes b, const std::string& length,
               std::uint64_t max_pixels, std::FILE* out) {
  std::fprintf(out, "format: PCX\n");
  if (const formats::Result<pcx::Header> header = pcx::read_header(b)) {
    const pcx::Header& h = header.value();
    std::fprintf(out, "manufacturer: 0x%02X\nversion: %u\nencoding: %u\nbits per pixel: %u\n",
                 unsigned{h.manufacturer}, unsigned{h.version}, unsigned{h.encoding},
                 unsigned{h.bits_per_pixel});
    // The window is the first and last column and row, both included, in the order left, top,
    // right, bottom: 0 0 319 199 is a picture of 320 x 200.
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
  // Reached even when the header could not be read; then just the format line has been printed,
  // and the checks from here on have to give the reason.
  check_limit(name, b, formats::Kind::kPcx, max_pixels);
  // Checked without a warning: the lines above have said it.
  value_or_fail(name, pcx::decode_any(b));
}

// GIF and BMP: what the picture holds, as their readers give it.
void print_picture(const std::string& name, Bytes b, formats::Kind kind, std::uint64_t max_pixels,
                   std::FILE* out) {
  // Every kind other than kGif is handled as BMP from here on, so callers may pass only these two.
  const bool gif = kind == formats::Kind::kGif;
  std::fprintf(out, "format: %s\n", gif ? "GIF" : "BMP");
  // The format line is already out, so a picture refused here or by the decoder still shows which
  // format it was taken for.
  check_limit(name, b, kind, max_pixels);
  const formats::Raster r =
      value_or_fail(name, gif ? formats::gif::decode(b) : formats::bmp::decode(b));
  std::fprintf(out, "width: %u\nheight: %u\n", r.width, r.height);
  if (r.indexed) {
    std::fprintf(out, "palette: %zu entries\n", r.entries());
    std::size_t clear = 0;
    // Each comparison adds 0 or 1. Only entries with alpha 0 count, and partly transparent ones do
    // not: alphas 0, 128, 255 give 1.
    for (std::uint8_t a : r.alpha) clear += a == 0;
    if (clear) std::fprintf(out, "transparent entries: %zu\n", clear);
  } else {
    std::fprintf(out, "palette: none, red, green, blue and alpha for every pixel\n");
  }
  if (!r.note.empty()) std::fprintf(out, "note: %s\n", r.note.c_str());
}

// What a picture's decoder makes of it, as a conversion would read it.
formats::LoadedRaster check_picture(const std::string& name, Bytes b, std::uint64_t max_pixels,
                                    bool longer) {
  formats::Limits limits = limits_for(~0u, ~0u, "", max_pixels);
  // Tells the loader that the bytes stop at the read bound although the input went on, so that it
  // can tell this cut from an input that simply ended there.
  limits.cut_at_bound = longer;
  return value_or_fail(name, formats::load_raster(b, limits));
}

// Takes the whole Input, unlike the other printers, because the check at the end also needs to
// know whether the input went on past what was read.
void print_png(const std::string& name, const Input& in, const std::string& length,
               std::uint64_t max_pixels, std::FILE* out) {
  const Bytes b = in.bytes;
  std::fprintf(out, "format: PNG\n");
  if (const auto h = formats::png::read_header(b)) {
    std::fprintf(out, "width: %lu\nheight: %lu\n", static_cast<unsigned long>(h->width),
                 static_cast<unsigned long>(h->height));
    std::fprintf(out, "bit depth: %u\ncolour type: %u (%s)\ninterlace: %s\n", h->bit_depth,
                 h->colour_type, formats::png::colour_type_name(h->colour_type),
                 h->interlace ? "Adam7" : "none");
    const formats::png::Chunks chunks = formats::png::read_chunks(b);
    // The entry count is optional: absent means that no palette was found, which is reported
    // differently from a count.
    if (chunks.palette_entries) {
      std::fprintf(out, "palette: %zu entries\n", *chunks.palette_entries);
    } else {
      std::fprintf(out, "palette: none\n");
    }
    // What the value means depends on the colour type. For palette pictures it is the number of
    // entries given an alpha; for the others its presence alone says that one colour is
    // transparent, so the number is not printed.
    if (chunks.transparency) {
      if (h->colour_type == formats::png::kColourPalette) {
        std::fprintf(out, "transparency: alpha for %zu %s\n", *chunks.transparency,
                     *chunks.transparency == 1 ? "entry" : "entries");
      } else {
        std::fprintf(out, "transparency: one colour is transparent\n");
      }
    } else {
      // Without a transparency chunk, transparency can still come from the pixels: in PNG, colour
      // types 4 (grey) and 6 (red, green, blue) carry an alpha channel.
      std::fprintf(out, "transparency: %s\n",
                   h->colour_type == 4 || h->colour_type == 6 ? "an alpha channel" : "none");
    }
  }
  std::fprintf(out, "length: %s bytes\n", length.c_str());
  // Decoding comes after all header lines, so a PNG with damaged pixel data still shows its fields
  // and length before the Failure. The decoder's notes are known only now and therefore come last.
  const formats::LoadedRaster r = check_picture(name, b, max_pixels, in.longer);
  for (const std::string& note : r.notes) std::fprintf(out, "note: %s\n", note.c_str());
}

// What the picture holds, as GIF's; then the headers' own fields.
void print_bmp(const std::string& name, Bytes b, const std::string& length,
               std::uint64_t max_pixels, std::FILE* out) {
  // This decodes the whole picture and throws if it cannot, so the header fields below appear only
  // for a BMP that a reader accepts.
  print_picture(name, b, formats::Kind::kBmp, max_pixels, out);
  if (const auto h = formats::bmp::read_header(b)) {
    std::fprintf(out, "info header: %lu bytes (%s)\n", static_cast<unsigned long>(h->info_bytes),
                 formats::bmp::header_name(h->info_bytes));
    // The run-length kinds are named; the lines of the others stay bare.
    std::string compression = std::to_string(h->compression);
    // The number is always printed and the name is added behind it in brackets, so a script can
    // read the leading number in either case.
    if (h->compression == formats::bmp::kRle8 || h->compression == formats::bmp::kRle4) {
      compression += std::string(" (") + formats::bmp::compression_name(h->compression) + ")";
    }
    std::fprintf(out, "bits per pixel: %u\ncompression: %s\n", h->bits, compression.c_str());
    std::fprintf(out, "row order: %s\n", h->top_down ? "top-down" : "bottom-up");
    // The four masks are stored in the order red, green, blue, alpha, and the line is left out
    // when the header yields none.
    if (h->masks) {
      const auto& m = *h->masks;
      std::fprintf(out, "masks: red 0x%08lX, green 0x%08lX, blue 0x%08lX, alpha 0x%08lX\n",
                   static_cast<unsigned long>(m[0]), static_cast<unsigned long>(m[1]),
                   static_cast<unsigned long>(m[2]), static_cast<unsigned long>(m[3]));
    }
  }
  std::fprintf(out, "length: %s bytes\n", length.c_str());
}

// GIMP and JASC-PAL palettes: their entries, as the converter reads them.
void print_text_palette(const std::string& name, formats::Kind kind, Bytes b,
                        const std::string& length, std::FILE* out) {
  std::fprintf(out, "format: %s\n", formats::format_name(kind));
  // Decoding comes before any count is printed, so a malformed palette shows its format line and
  // then fails. Any kind but kGimpPalette is read as JASC-PAL.
  const formats::Colours colours = value_or_fail(
      name, kind == formats::Kind::kGimpPalette ? formats::decode_gpl(b) : formats::decode_jasc(b));
  std::set<std::uint32_t> distinct;
  // Colours lie flat, three values to an entry. Testing k + 2 keeps all three reads inside the
  // vector and, unlike size() - 2, cannot wrap round when it is empty. Six values give k = 0 and
  // 3, two entries.
  for (std::size_t k = 0; k + 2 < colours.size(); k += 3) {
    distinct.insert(std::uint32_t{colours[k]} << 16 | std::uint32_t{colours[k + 1]} << 8 |
                    colours[k + 2]);
  }
  std::fprintf(out, "entries: %zu\n", colours.size() / 3);
  std::fprintf(out, "distinct colours: %zu\n", distinct.size());
  std::fprintf(out, "length: %s bytes\n", length.c_str());
}

void print_rsd(const std::string& name, Bytes b, const std::string& length, std::FILE* out) {
  std::fprintf(out, "format: RSD\nsignature: %s\n", rsd::kSignature);
  // The prefix is parsed on its own first, so the sprite count is shown even when the full parse
  // below fails on the records.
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

// A bare palette: the kit's 6-bit levels, or 8-bit ones when a level is
// above 63 (as a conversion would take it without --levels).
void print_pal(const std::string& name, Bytes b, const std::string& length, std::FILE* out) {
  std::fprintf(out, "format: PAL\n");
  // Both this call and first() below take a full palette's bytes without checking, so the input
  // must already have been identified as a bare palette.
  print_palette(out, b.data());
  const formats::RawPalette raw = value_or_fail(
      name,
      formats::decode_raw(b.first<formats::palette::kFileSize>(), formats::RawLevels::kGuess));
  // The 8-bit case is tested first, since ambiguity matters only for levels that fit 6 bits. A
  // level of 200 gives the first text; a palette whose highest level is 40 could be a dark 8-bit
  // one, which is what the second text warns of.
  std::fprintf(out, "levels: %s\n",
               !raw.six_bit    ? "8-bit (a level is above 63)"
               : raw.ambiguous ? "6-bit, the kit's (all 0-63, none 63: 8-bit ones may look so)"
                               : "6-bit, the kit's");
  std::fprintf(out, "length: %s bytes\n", length.c_str());
}

// The input's length: a regular file's own, or what was read of a stream,
// and "more than" that when it went on past what its format can need.
std::string length_of(const std::string& name, const Input& in) {
  struct stat st;
  // The file's own size is the true length even when reading stopped early at the bound. A pipe or
  // device has no such size: if 5000 bytes were read and more followed, the result is "more than
  // 5000".
  if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return std::to_string(st.st_size);
  return (in.longer ? "more than " : "") + std::to_string(in.bytes.size());
}

}  // namespace

// Bytes that cannot be identified give kUnknown rather than a Failure, so a caller can ask about
// any input without catching anything.
FileKind kind_of(Bytes b) {
  const formats::Result<formats::Kind> kind = formats::identify(b);
  if (!kind) return FileKind::kUnknown;
  switch (kind.value()) {
    case formats::Kind::kCel:
      return FileKind::kCel;
    case formats::Kind::kPcx:
      return FileKind::kPcx;
    case formats::Kind::kRsd:
      return FileKind::kRsd;
    case formats::Kind::kBarePalette:
      return FileKind::kPal;
    default:
      return FileKind::kUnknown;
  }
}

void print_info(const std::string& name, std::FILE* out, std::uint64_t max_pixels) {
  // The true asks for oversized pictures to be returned with too_many set instead of being refused
  // while reading; otherwise print_cel could not show their fields.
  const Input in = read_input(name, max_pixels, true);
  print_info(name, in, length_of(name, in), out, max_pixels);
}

// Works on the bytes alone and opens no file: the name serves for messages, and length is
// ready-made text that is printed and not interpreted.
void print_info(const std::string& name, const Input& in, const std::string& length, std::FILE* out,
                std::uint64_t max_pixels) {
  const Bytes b = in.bytes;
  // An input of no known kind fails here, before a single line has been printed.
  const formats::Kind kind = value_or_fail(name, formats::identify(b));
  switch (kind) {
    case formats::Kind::kRsd:
      return print_rsd(name, b, length, out);
    case formats::Kind::kCel:
      return print_cel(name, b, length, max_pixels, in.too_many, out);
    case formats::Kind::kBarePalette:
      return print_pal(name, b, length, out);
    case formats::Kind::kPcx:
      return print_pcx(name, b, length, max_pixels, out);
    case formats::Kind::kPng:
      return print_png(name, in, length, max_pixels, out);
    case formats::Kind::kGif:
      return print_picture(name, b, kind, max_pixels, out);
    case formats::Kind::kBmp:
      return print_bmp(name, b, length, max_pixels, out);
    case formats::Kind::kGimpPalette:
    case formats::Kind::kJascPalette:
      return print_text_palette(name, kind, b, length, out);
  }
}

}  // namespace celconv
