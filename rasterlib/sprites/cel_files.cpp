// CEL files to and from sprites. load_CEL passes over the file's palette
// unless asked for it; save_CEL writes the palette that the DAC holds at the
// time of the call.
#include <cstring>

#include "formats/cel.h"
#include "formats/kind.h"
#include "rasterlib/rasterlib.h"
#include "rasterlib/sprites/file_bytes.h"
#include "rasterlib/sprites/file_error.h"

namespace rasterlib {
namespace {

namespace cel = formats::cel;

constexpr unsigned kLargestSide = 255;  // what a sprite's size word holds

std::string size_text(unsigned width, unsigned height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Why bytes that view() refused are not a picture for a sprite.
std::int16_t refuse(const char* name, std::span<const std::uint8_t> bytes, const std::string& why) {
  if (!cel::looks_like(bytes) && is_other_kind(formats::Kind::kCel, bytes, 2)) {
    return fail_not_kind(formats::Kind::kCel, name, bytes);
  }
  return fail(FileErrorKind::kCutShort, name, bytes.empty() ? "is empty" : why);
}

}  // namespace

std::int16_t load_CEL(SPRITE* sprite, const char* name, std::uint8_t* palette) {
  clear_file_error();
  if (sprite == nullptr) return fail(FileErrorKind::kNoArgument, name, "no sprite given");
  if (name == nullptr) return fail(FileErrorKind::kNoArgument, name, "no file name given");
  // No sprite takes more than this, so nothing further is read.
  base::Failure why;
  const auto bytes = read_file(name, cel::file_size(kLargestSide, kLargestSide), why);
  if (!bytes) return fail_to_read(name, why);
  // A picture too large is told by its header, before view() finds the
  // pixels that the bounded read left out.
  if (const auto fields = cel::read_fields(*bytes);
      fields && (fields.value().width > kLargestSide || fields.value().height > kLargestSide)) {
    return fail(FileErrorKind::kTooBig, name,
                "a " + size_text(fields.value().width, fields.value().height) +
                    " picture is larger than a sprite (at most 255 x 255)");
  }
  // Checked in full before allocating: a file that does not hold the whole
  // picture leaves the sprite as it was.
  const formats::Result<cel::View> parsed = cel::view(*bytes);
  if (!parsed) return refuse(name, *bytes, parsed.message());
  const cel::View& v = parsed.value();

  if (!sprite->allocate(static_cast<std::uint8_t>(v.width), static_cast<std::uint8_t>(v.height))) {
    return fail(FileErrorKind::kNoMemory, name,
                "no memory for a " + size_text(v.width, v.height) + " sprite");
  }
  std::copy(v.pixels.begin(), v.pixels.end(), sprite->spr);
  if (palette != nullptr) std::memcpy(palette, v.palette.data(), cel::kPaletteSize);
  return 1;
}

std::int16_t load_CEL(SPRITE* sprite, const char* name) {
  return load_CEL(sprite, name, nullptr);
}

std::int16_t save_CEL(const SPRITE* sprite, const char* name) {
  clear_file_error();
  if (sprite == nullptr) return fail(FileErrorKind::kNoArgument, name, "no sprite given");
  if (name == nullptr) return fail(FileErrorKind::kNoArgument, name, "no file name given");
  // A size without a block has no pixels to write; refused before the file
  // is created or emptied.
  if (sprite->WxH != 0 && sprite->spr == nullptr) {
    return fail(FileErrorKind::kNoPixels, name,
                "the " +
                    size_text(static_cast<unsigned>(sprite->get_width()),
                              static_cast<unsigned>(sprite->get_height())) +
                    " sprite has no pixel block to write");
  }

  const auto width = static_cast<std::uint16_t>(sprite->get_width());
  const auto height = static_cast<std::uint16_t>(sprite->get_height());
  const cel::Header header = cel::make_header(width, height);
  std::uint8_t palette[cel::kPaletteSize];
  pal_get(palette);
  // The pixels go out straight from the block, with no copy beside it.
  const std::span<const std::uint8_t> pixels(sprite->spr,
                                             sprite->spr ? std::size_t{width} * height : 0);
  base::Failure why;
  if (!write_file(name, {header.bytes, palette, pixels}, why)) return fail_to_write(name, why);
  return 1;
}

}  // namespace rasterlib
