// Painting the scaled picture: each screen row is widened once into a row of
// canvas pixels, and every canvas row that shows it is one block copy.
#include "pc/window/picture_layout.h"

#include <algorithm>
#include <cstring>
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

}  // namespace pc::window
