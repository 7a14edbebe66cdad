// Where the 320 x 200 picture goes in a window, and painting it there.
//
// A monitor shows mode 13h at 4:3, each pixel 1.2 times as tall as it is
// wide, so the picture is 320k x 240k window pixels for a whole factor k:
// the largest k that fits (at least 1), centred, black around it. Screen
// column x fills window columns kx to kx + k - 1; picture row r shows screen
// row r * 200 / 240k, so each screen row takes 1.2k window rows, some a row
// more than others when 1.2k is not whole.
//
// No SDL here: the window paints a plain 32-bit canvas.
#pragma once

#include <array>
#include <cstdint>

#include "pc/display.h"

namespace pc::window {

struct PictureLayout {
  int scale = 1;
  int x = 0;  // top-left corner of the picture; negative when it is cropped
  int y = 0;
  int width = 0;
  int height = 0;
};

inline constexpr int kAspectHeight = 240;  // 200 rows shown as 240

constexpr PictureLayout fit_picture(int window_width, int window_height) {
  int by_width = window_width / kScreenWidth;
  int by_height = window_height / kAspectHeight;
  int k = by_width < by_height ? by_width : by_height;
  if (k < 1) k = 1;
  PictureLayout l;
  l.scale = k;
  l.width = kScreenWidth * k;
  l.height = kAspectHeight * k;
  l.x = (window_width - l.width) / 2;
  l.y = (window_height - l.height) / 2;
  return l;
}

// Screen row shown on row r of a picture at scale k.
constexpr int screen_row(int picture_row, int scale) {
  return picture_row * kScreenHeight / (kAspectHeight * scale);
}

// The screen pixel under window pixel (wx, wy), for a picture at `layout`:
// the one the window shows there, or the nearest on the picture's edge when
// the point lies outside it.
void picture_pixel(const PictureLayout& layout, int wx, int wy, int& x, int& y);

// The mouse cursor: an arrow whose tip is at screen pixel (x, y), drawn over
// a painted canvas in the window's pixels `outline` and `fill`, scaled as
// the picture is and cut at the picture's and the canvas's edges.
void paint_cursor(const PictureLayout& layout, int x, int y, std::uint32_t outline,
                  std::uint32_t fill, std::uint32_t* canvas, int width, int height, int pitch);

// Paints the picture at `layout` into a canvas of 32-bit pixels (`pitch`
// pixels from one row to the next), black outside it. `colours` is what each
// of the 256 indices looks like in the canvas's pixel format.
void paint(const ScreenPicture& picture,
           const std::array<std::uint32_t, base::kPaletteEntries>& colours,
           const PictureLayout& layout, std::uint32_t* canvas, int width, int height, int pitch);

}  // namespace pc::window
