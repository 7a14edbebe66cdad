// Reading back and closing an SDL window through its X11 connection.
#include "support/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {
namespace {

// The display and window are written only on success, so a caller must check the result before
// using them. SDL compares the version stored in info, so it has to be set before the query.
bool x11_of(SDL_Window* window, ::Display*& display, ::Window& xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return true;
}

// How far a channel lies above bit 0: 0xFF0000 gives 16. A zero mask gives 0 instead of looping
// for ever.
int shift_of(unsigned long mask) {
  int s = 0;
  while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++s;
  return s;
}

}  // namespace

Capture capture_window(SDL_Window* window) {
  Capture c;
  ::Display* d;
  ::Window w;
  if (!x11_of(window, d, w)) return c;
  // Waits until the server has handled the requests already sent on this connection, so that the
  // image includes them.
  XSync(d, False);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return c;
  XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (img == nullptr) return c;
  c.width = a.width;
  c.height = a.height;
  c.pixels.resize(static_cast<std::size_t>(a.width) * a.height);
  const unsigned long masks[3] = {img->red_mask, img->green_mask, img->blue_mask};
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      for (int i = 0; i < 3; ++i) {
        // Mask 0x00FF00 on pixel 0x123456 leaves 0x3400, shifted by 8 to 0x34. Values are not
        // scaled, so the result is 8-bit only when the visual's masks are 8 bits wide.
        c.pixels[y * a.width + x][i] =
            static_cast<std::uint8_t>((p & masks[i]) >> shift_of(masks[i]));
      }
    }
  }
  XDestroyImage(img);
  return c;
}

void x11_window_size(SDL_Window* window, int& width, int& height) {
  width = height = 0;
  ::Display* d;
  ::Window w;
  if (!x11_of(window, d, w)) return;
  XSync(d, False);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return;
  width = a.width;
  height = a.height;
}

unsigned long x11_window_id(SDL_Window* window) {
  ::Display* d;
  ::Window w;
  return x11_of(window, d, w) ? static_cast<unsigned long>(w) : 0;
}

bool send_close_request(SDL_Window* window) {
  ::Display* d;
  ::Window w;
  if (!x11_of(window, d, w)) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  // Format 32 means the data is read as the longs of data.l, which are filled in next.
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  bool sent = XSendEvent(d, w, False, NoEventMask, &e) != 0;
  // Pushes the event out to the server before returning, so the caller can start polling for it at
  // once.
  XSync(d, False);
  return sent;
}

}  // namespace testsupport
