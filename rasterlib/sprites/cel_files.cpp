// CEL files to and from sprites. load_CEL passes over the file's palette;
// save_CEL writes the palette that the DAC holds at the time of the call.
#include "formats/cel.h"
#include "rasterlib/rasterlib.h"
#include "rasterlib/sprites/file_bytes.h"

namespace rasterlib {
namespace {

constexpr unsigned kLargestSide = 255;  // what a sprite's size word holds

}  // namespace

std::int16_t load_CEL(SPRITE* sprite, const char* name) {
  if (sprite == nullptr || name == nullptr) return 0;
  // No sprite takes more than this, so nothing further is read.
  const auto bytes = read_file(name, formats::cel::file_size(kLargestSide, kLargestSide));
  if (!bytes) return 0;
  // Checked in full before allocating: a file that does not hold the whole
  // picture leaves the sprite as it was.
  const formats::Result<formats::cel::View> cel = formats::cel::view(*bytes);
  if (!cel) return 0;
  const formats::cel::View& v = cel.value();
  // Refused before allocating: the block could not hold such a picture.
  if (v.width > kLargestSide || v.height > kLargestSide) return 0;

  if (!sprite->allocate(static_cast<std::uint8_t>(v.width), static_cast<std::uint8_t>(v.height))) {
    return 0;
  }
  std::copy(v.pixels.begin(), v.pixels.end(), sprite->spr);
  return 1;
}

std::int16_t save_CEL(const SPRITE* sprite, const char* name) {
  if (sprite == nullptr || name == nullptr) return 0;
  // A size without a block has no pixels to write; refused before the file
  // is created or emptied.
  if (sprite->WxH != 0 && sprite->spr == nullptr) return 0;

  const auto width = static_cast<std::uint16_t>(sprite->get_width());
  const auto height = static_cast<std::uint16_t>(sprite->get_height());
  const formats::cel::Header header = formats::cel::make_header(width, height);
  std::uint8_t palette[formats::cel::kPaletteSize];
  pal_get(palette);
  // The pixels go out straight from the block, with no copy beside it.
  const std::span<const std::uint8_t> pixels(sprite->spr,
                                             sprite->spr ? std::size_t{width} * height : 0);
  return write_file(name, {header.bytes, palette, pixels}) ? 1 : 0;
}

}  // namespace rasterlib
