// Handing the window to the adapter, without SDL's headers: what pc_view's
// registration needs to see.
#pragma once

namespace pc::window {

// Hands open_sdl_window (sdl_window.h) to the adapter; done before main by
// pc/view.
void provide();

}  // namespace pc::window
