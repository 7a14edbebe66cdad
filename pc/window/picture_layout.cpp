// Painting the scaled picture: each screen row is widened once into a row of
// canvas pixels, and every canvas row that shows it is one block copy.
#include "pc/window/picture_layout.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace pc::window {

void paint(const ScreenPicture& picture,
           const std::array<std::uint32_t, base::kPaletteEntries>& colours,
           const PictureLayout& layout, std::uint32_t* canvas, int width, int height, int pitch) {
  // The columns of the picture that lie inside the canvas.
  const int left = std::max(layout.x, 0);
  const int right = std::min(layout.x + layout.width, width);
  const int skip = left - layout.x;  // picture columns cut off on the left

  std::vector<std::uint32_t> wide(static_cast<std::size_t>(layout.width));
  int widened = -1;  // screen row now in `wide`
  for (int cy = 0; cy < height; ++cy) {
    std::uint32_t* out = canvas + static_cast<std::ptrdiff_t>(cy) * pitch;
    const int r = cy - layout.y;
    if (r < 0 || r >= layout.height || left >= right) {
      std::fill_n(out, width, 0u);
      continue;
    }
    const int row = screen_row(r, layout.scale);
    if (row != widened) {
      const std::uint8_t* src = picture.pixels.data() + row * kScreenWidth;
      std::uint32_t* w = wide.data();
      for (int x = 0; x < kScreenWidth; ++x, w += layout.scale) {
        std::fill_n(w, layout.scale, colours[src[x]]);
      }
      widened = row;
    }
    std::fill(out, out + left, 0u);
    std::memcpy(out + left, wide.data() + skip, sizeof(std::uint32_t) * (right - left));
    std::fill(out + right, out + width, 0u);
  }
}

void picture_pixel(const PictureLayout& layout, int wx, int wy, int& x, int& y) {
  const int column = wx - layout.x, row = wy - layout.y;
  x = column < 0 ? 0 : std::min(column / layout.scale, kScreenWidth - 1);
  y = row < 0 ? 0 : std::min(screen_row(row, layout.scale), kScreenHeight - 1);
}

namespace {

// The arrow, tip at the top left: o outline, # fill.
constexpr const char* kCursor[] = {
    "o.........", "oo........", "o#o.......", "o##o......", "o###o.....", "o####o....",
    "o#####o...", "o######o..", "o#######o.", "o####ooooo", "o##o#o....", "o#o.o#o...",
    "oo..o#o...", "o....o#o..", ".....o#o..", "......oo..",
};

}  // namespace

void paint_cursor(const PictureLayout& layout, int x, int y, std::uint32_t outline,
                  std::uint32_t fill, std::uint32_t* canvas, int width, int height, int pitch) {
  const int k = layout.scale;
  const int tall = kAspectHeight * k;
  for (int cy = 0; cy < static_cast<int>(std::size(kCursor)); ++cy) {
    const int sy = y + cy;
    if (sy >= kScreenHeight) break;
    // The picture rows that show screen row sy: the first r with
    // r * 200 / tall == sy, up to the first of the next row.
    const int r0 = (sy * tall + kScreenHeight - 1) / kScreenHeight;
    const int r1 = ((sy + 1) * tall + kScreenHeight - 1) / kScreenHeight;
    for (const char* p = kCursor[cy]; *p; ++p) {
      const int sx = x + static_cast<int>(p - kCursor[cy]);
      if (*p == '.' || sx >= kScreenWidth) continue;
      const std::uint32_t colour = *p == 'o' ? outline : fill;
      const int left = std::max(layout.x + sx * k, 0),
                right = std::min(layout.x + (sx + 1) * k, width);
      for (int r = r0; r < r1; ++r) {
        const int wy = layout.y + r;
        if (wy < 0 || wy >= height || left >= right) continue;
        std::fill(canvas + static_cast<std::ptrdiff_t>(wy) * pitch + left,
                  canvas + static_cast<std::ptrdiff_t>(wy) * pitch + right, colour);
      }
    }
  }
}

}  // namespace pc::window
