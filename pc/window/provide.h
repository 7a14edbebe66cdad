// Handing the window to the adapter, without SDL's headers: what
// provide_window.cpp, compiled into each program that links the window,
// needs to see.
#pragma once

namespace pc::window {

// Hands open_sdl_window (sdl_window.h) to the adapter; done before main by
// provide_window.cpp.
void provide();

}  // namespace pc::window
