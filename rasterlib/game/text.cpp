// Strings at any int position, in the font that rasterlib::text draws, with
// or without a paper colour behind the characters.
#include <array>
#include <cstring>
#include <optional>

#include "pc/font8x8.h"
#include "rasterlib/adapter.h"
#include "rasterlib/game.h"
#include "rasterlib/game/window.h"

namespace rasterlib::game {
namespace {

using detail::clip;
using detail::Window;

// The font from the video BIOS, as rasterlib::text takes it, so that both
// draw the same characters on any machine.
const std::uint8_t* bios_font() {
  pc::Registers regs;
  regs.ax = 0x1130;
  regs.bx = 0x0300;
  adapter::video_bios(regs);
  return regs.es_bp;
}

// Inlined into both forms, so that the frame-buffer form works with the
// frame's sizes as constants.
[[gnu::always_inline]] inline void draw(int x, int y, int ink, std::optional<int> paper,
                                        const char* s, const Surface& to) {
  if (s == nullptr || !detail::drawable(to)) return;
  if (clip(0, y, to.width, pc::kGlyphSize, to).empty()) return;
  const std::uint8_t* font = bios_font();
  if (font == nullptr) return;
  const std::uint8_t ink_byte = detail::low_byte(ink);
  const std::uint8_t paper_byte = detail::low_byte(paper.value_or(0));
  // A long string may start far to the left: the position walks in 64 bits.
  long long left = x;
  for (const char* p = s; *p != '\0' && left < to.width; ++p, left += pc::kGlyphSize) {
    const Window c = clip(left, y, pc::kGlyphSize, pc::kGlyphSize, to);
    if (c.empty()) continue;
    const std::uint8_t* glyph = font + static_cast<std::uint8_t>(*p) * pc::kGlyphSize;
    std::uint8_t* out = to.pixels + c.offset(to.pitch);
    for (int r = 0; r < c.height; ++r, out += to.pitch) {
      const unsigned bits = glyph[c.skip_y + r];
      if (paper) {
        std::array<std::uint8_t, pc::kGlyphSize> cell;
        for (int i = 0; i < pc::kGlyphSize; ++i) {
          cell[static_cast<std::size_t>(i)] = (bits << i) & 0x80 ? ink_byte : paper_byte;
        }
        std::memcpy(out, cell.data() + c.skip_x, static_cast<std::size_t>(c.width));
      } else {
        for (int i = 0; i < c.width; ++i) {
          if ((bits << (c.skip_x + i)) & 0x80) out[i] = ink_byte;
        }
      }
    }
  }
}

}  // namespace

void write_text(int x, int y, int ink, const char* s, const Surface& to) {
  draw(x, y, ink, std::nullopt, s, to);
}

void write_text(int x, int y, int ink, int paper, const char* s, const Surface& to) {
  draw(x, y, ink, paper, s, to);
}

void write_text(int x, int y, int ink, const char* s, std::uint8_t* fb) {
  draw(x, y, ink, std::nullopt, s, Surface::frame(fb));
}

void write_text(int x, int y, int ink, int paper, const char* s, std::uint8_t* fb) {
  draw(x, y, ink, paper, s, Surface::frame(fb));
}

}  // namespace rasterlib::game
