// What the X server holds for an SDL window, and the close request a window
// manager would send it. X11's own headers stay in x11_window.cpp: their
// macros (None, Bool, Status) clash with GoogleTest's names.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

namespace testsupport {

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::array<std::uint8_t, 3>> pixels;  // 8-bit red, green, blue
  const std::array<std::uint8_t, 3>& at(int x, int y) const { return pixels[y * width + x]; }
};

// The window's contents as the X server has them; empty when they cannot be read.
Capture capture_window(SDL_Window* window);

// The window's size as the X server has it.
void x11_window_size(SDL_Window* window, int& width, int& height);

// The X11 id of the window (0 when it has none), as xdotool names windows.
unsigned long x11_window_id(SDL_Window* window);

// Sends the WM_DELETE_WINDOW message that the close button would.
bool send_close_request(SDL_Window* window);

}  // namespace testsupport
