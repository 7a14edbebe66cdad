// Strings in the video BIOS's 8 x 8 font, drawn into any frame buffer.
#include "pc/font8x8.h"
#include "pc/vga_numbers.h"
#include "rasterlib/adapter.h"
#include "rasterlib/rasterlib.h"

namespace rasterlib {
namespace {

// The font as programs found it: through the video BIOS, which hands out
// its 8 x 8 characters in two halves.
const std::uint8_t* bios_font() {
  pc::Registers regs;
  regs.ax = pc::kBiosFontInformation;
  regs.bx = static_cast<std::uint16_t>(pc::kBiosFont8x8Low << 8);
  adapter::video_bios(regs);
  return regs.es_bp;
}

}  // namespace

void text(std::int16_t x, std::int16_t y, std::int16_t colour, const char* s, std::uint8_t* fb) {
  const std::uint8_t* font = bios_font();
  if (font == nullptr || s == nullptr) return;
  const auto ink = static_cast<std::uint8_t>(colour);
  const Clipped rows = clip_rect(0, y, kWidth, pc::kGlyphSize);
  if (rows.empty()) return;
  int left = x;
  for (const char* p = s; *p != '\0' && left < kWidth; ++p, left += pc::kGlyphSize) {
    const Clipped c = clip_rect(left, y, pc::kGlyphSize, pc::kGlyphSize);
    if (c.empty()) continue;
    const std::uint8_t* glyph = font + static_cast<std::uint8_t>(*p) * pc::kGlyphSize;
    std::uint8_t* out = fb + c.offset();
    for (int r = 0; r < c.height; ++r, out += kWidth) {
      const unsigned bits = glyph[c.skip_y + r];
      for (int i = 0; i < c.width; ++i) {
        if ((bits << (c.skip_x + i)) & 0x80) out[i] = ink;
      }
    }
  }
}

}  // namespace rasterlib
