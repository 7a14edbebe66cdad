// Readers and writers of the kit's files for the converter: one read of the
// whole file, then formats/ decodes it; writers encode with formats/ and
// write through a temporary.
#include "tools/convert/kit_files.h"

#include <algorithm>
#include <cstdio>

#include "formats/cel.h"
#include "formats/palette.h"
#include "tools/convert/output_file.h"

namespace celconv {

namespace {
// One stream shared by all warnings of the process; it is borrowed, and nothing here closes it.
std::FILE* warnings = stderr;
}  // namespace

// `stream` must stay open for as long as warn may be called, or until another call replaces it.
void warn_on(std::FILE* stream) {
  warnings = stream;
}

void warn(const std::string& file, const std::string& what) {
  std::fprintf(warnings, "celconv: %s: warning: %s\n", base::quote(file).c_str(), what.c_str());
}

// ------------------------------------------------------------------- CEL

Picture decode_cel(const std::string& name, Bytes bytes) {
  return value_or_fail(name, formats::cel::decode(bytes));
}

Picture read_cel(const std::string& name, std::uint64_t max_pixels) {
  // The Input is a temporary that lives to the end of this statement, long enough for the decoder
  // to read its bytes; a span of them kept any longer would dangle.
  return decode_cel(name, read_input(name, max_pixels).bytes);
}

void write_cel(const std::string& name, const Picture& picture) {
  // Encoded in full before write_output is called, so a picture that cannot be encoded fails
  // before any output is begun.
  const std::vector<std::uint8_t> bytes = value_or_fail(name, formats::cel::encode(picture));
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, bytes.data(), bytes.size());
  });
}

// ------------------------------------------------------------------- PCX

const char* palette_origin(formats::pcx::PaletteSource source) {
  return source == formats::pcx::PaletteSource::kAfterMarker
             ? "the last 768 bytes, after the marker 0x0C"
             : "the last 768 bytes, with no marker 0x0C before them: they may be picture data";
}

// ------------------------------------------------------------------- PAL

Palette decode_pal(const std::string& name, Bytes bytes) {
  return value_or_fail(name, formats::palette::decode(bytes));
}

Palette read_pal(const std::string& name) {
  const Input in = read_input(name, kDefaultMaxPixels);
  // The bytes were cut at the reader's limit, so their number is not the file's length; failing
  // here keeps decode_pal from judging the cut copy.
  if (in.longer) fail(name, "a PAL file is exactly 768 bytes; this one is far longer");
  return decode_pal(name, in.bytes);
}

void write_pal(const std::string& name, const Palette& palette) {
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, palette.data(), palette.size());
  });
}

// ------------------------------------------------------------------- RSD

namespace {

// The sprites of a parsed set, each in a block of its own.
std::vector<rasterlib::SPRITE> sprites_of(const std::string& name,
                                          const formats::rsd::Layout& layout) {
  std::vector<rasterlib::SPRITE> sprites(layout.records.size());
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    const formats::rsd::Record& r = layout.records[i];
    // The casts hold sides up to 255 only, so the layout must keep to kSpriteSide: a side of 256
    // would become 0 while the copy below still took all of the record's pixels.
    if (!sprites[i].allocate(static_cast<std::uint8_t>(r.width),
                             static_cast<std::uint8_t>(r.height))) {
      fail(name, "not enough memory for its sprites");
    }
    std::copy(r.pixels.begin(), r.pixels.end(), sprites[i].spr);
  }
  return sprites;
}

}  // namespace

std::vector<rasterlib::SPRITE> read_rsd(const std::string& name, std::uint64_t max_pixels) {
  const Input in = read_input(name, max_pixels);
  // Parsed before in.longer is considered, so a set that is complete within the limit is accepted
  // even if more bytes follow it.
  const formats::Result<formats::rsd::Layout> parsed = formats::rsd::parse(in.bytes);
  // Cut off at the limit rather than in the file.
  if (!parsed && in.longer) {
    fail(name, "sprites of more than " + std::to_string(max_pixels) +
                   " pixels in all; celconv reads at most that (--max-pixels N sets the limit)");
  }
  return sprites_of(name, value_or_fail(name, parsed));
}

std::vector<rasterlib::SPRITE> decode_rsd(const std::string& name, Bytes bytes) {
  return sprites_of(name, value_or_fail(name, formats::rsd::parse(bytes)));
}

void write_rsd(const std::string& name, const std::vector<rasterlib::SPRITE>& sprites) {
  std::vector<formats::rsd::Record> records;
  records.reserve(sprites.size());
  for (const rasterlib::SPRITE& s : sprites) {
    const auto width = static_cast<unsigned>(s.get_width());
    const auto height = static_cast<unsigned>(s.get_height());
    // The record refers to the sprite's own memory rather than a copy, so `sprites` must stay
    // unchanged until encode returns. A sprite with no block gives an empty range, whatever its
    // sides say.
    records.push_back({width, height, {s.spr, s.spr ? std::size_t{width} * height : 0}});
  }
  const std::vector<std::uint8_t> bytes = value_or_fail(name, formats::rsd::encode(records));
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, bytes.data(), bytes.size());
  });
}

}  // namespace celconv
