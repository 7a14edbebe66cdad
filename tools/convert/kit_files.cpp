// Readers and writers of the kit's files for the converter: one read of the
// whole file, then formats/ decodes it; writers encode with formats/ and
// write through a temporary.
#include "tools/convert/kit_files.h"

#include <algorithm>
#include <cstdio>

#include "formats/cel.h"
#include "formats/palette.h"
#include "tools/convert/input_file.h"
#include "tools/convert/output_file.h"

namespace celconv {

namespace {
// One stream for the whole process: warn() writes to whichever warn_on() was given last, and to
// stderr until the first such call.
std::FILE* warnings = stderr;
}  // namespace

// The pointer is kept but the stream is not owned, so it must stay open for as long as anything
// may still call warn().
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
  return decode_cel(name, read_input(name, max_pixels).bytes);
}

void write_cel(const std::string& name, const Picture& picture) {
  // Encoding comes before write_output is entered, so a picture the encoder refuses ends the
  // command with no byte of it written to the replacement.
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
  // When the read stopped early, in.bytes is only the front of the file and its size says nothing
  // of the file's own. The length is therefore refused here, before decode_pal would judge that
  // front.
  if (in.longer) fail(name, "a PAL file is exactly 768 bytes; this one is far longer");
  return decode_pal(name, in.bytes);
}

void write_pal(const std::string& name, const Palette& palette) {
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, palette.data(), palette.size());
  });
}

// ------------------------------------------------------------------- RSD

std::vector<Sprite> read_rsd(const std::string& name, std::uint64_t max_pixels) {
  const Input in = read_input(name, max_pixels);
  // The decode runs before `longer` is looked at: unread bytes matter only if the sprites fail to
  // decode. A set that decodes from the part read is returned even when more followed.
  formats::Result<std::vector<Sprite>> sprites = formats::rsd::decode_sprites(in.bytes);
  // Cut off at the limit rather than in the file.
  if (!sprites && in.longer) {
    fail(name, "sprites of more than " + std::to_string(max_pixels) +
                   " pixels in all; celconv reads at most that (--max-pixels N sets the limit)");
  }
  // A failure that gets here had the whole input before it, so the decoder's own message is the
  // right one. The move hands over the sprites with their pixels rather than copying them, and
  // leaves `sprites` not to be used again.
  return value_or_fail(name, std::move(sprites));
}

std::vector<Sprite> decode_rsd(const std::string& name, Bytes bytes) {
  return value_or_fail(name, formats::rsd::decode_sprites(bytes));
}

void write_rsd(const std::string& name, const std::vector<Sprite>& sprites) {
  // As in write_cel, the whole set is encoded in memory first, so a refused sprite is reported
  // before any output bytes are written.
  const std::vector<std::uint8_t> bytes =
      value_or_fail(name, formats::rsd::encode_sprites(sprites));
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, bytes.data(), bytes.size());
  });
}

}  // namespace celconv
