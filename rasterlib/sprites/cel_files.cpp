// CEL files to and from sprites. load_CEL passes over the file's palette;
// save_CEL writes the palette that the DAC holds at the time of the call.
#include <cstdio>

#include "formats/cel_format.h"
#include "rasterlib/rasterlib.h"

namespace rasterlib {
namespace {

// Closes the stream when the routine returns, on every path.
class Stream {
 public:
  Stream(const char* name, const char* mode) : fp_(std::fopen(name, mode)) {}
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (fp_) std::fclose(fp_);
  }

  std::FILE* get() const { return fp_; }
  // Closes now, so that a failure to write out the buffer is seen.
  bool close() {
    bool ok = std::fclose(fp_) == 0;
    fp_ = nullptr;
    return ok;
  }

 private:
  std::FILE* fp_;
};

constexpr unsigned kLargestSide = 255;  // what a sprite's size word holds

}  // namespace

std::int16_t load_CEL(SPRITE* sprite, const char* name) {
  Stream in(name, "rb");
  if (!in.get()) return 0;

  // Header and palette together: the palette is passed over, but a file too
  // short to hold it is cut off before its pixels.
  std::uint8_t head[cel::kPixelOffset];
  if (std::fread(head, 1, sizeof head, in.get()) != sizeof head) return 0;
  if (cel::read_u16(head + cel::kMagicOffset) != cel::kMagic) return 0;
  const unsigned width = cel::read_u16(head + cel::kWidthOffset);
  const unsigned height = cel::read_u16(head + cel::kHeightOffset);
  // Refused before allocating: the block could not hold such a picture.
  if (width > kLargestSide || height > kLargestSide) return 0;

  if (!sprite->allocate(static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height))) {
    return 0;
  }
  const std::size_t pixels = std::size_t{width} * height;
  if (std::fread(sprite->spr, 1, pixels, in.get()) != pixels) {
    // Pixels the file does not supply would be undefined: no picture at all.
    sprite->free();
    return 0;
  }
  return 1;
}

std::int16_t save_CEL(const SPRITE* sprite, const char* name) {
  // A size without a block has no pixels to write; refused before the file
  // is created or emptied.
  if (sprite->WxH != 0 && sprite->spr == nullptr) return 0;

  Stream out(name, "wb");
  if (!out.get()) return 0;

  const unsigned width = static_cast<unsigned>(sprite->get_width());
  const unsigned height = static_cast<unsigned>(sprite->get_height());
  const cel::Header header =
      cel::make_header(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
  std::uint8_t palette[cel::kPaletteSize];
  pal_get(palette);
  const std::size_t pixels = std::size_t{width} * height;

  std::FILE* fp = out.get();
  bool ok = std::fwrite(header.bytes, 1, sizeof header.bytes, fp) == sizeof header.bytes;
  ok = ok && std::fwrite(palette, 1, sizeof palette, fp) == sizeof palette;
  ok = ok && (pixels == 0 || std::fwrite(sprite->spr, 1, pixels, fp) == pixels);
  ok = ok && std::fflush(fp) == 0;
  return out.close() && ok ? 1 : 0;
}

}  // namespace rasterlib
