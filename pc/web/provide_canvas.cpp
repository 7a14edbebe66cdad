// Compiled into every program that links pc_canvas, so that the canvas is
// the window of programs that never mention it too (PCEMU_DISPLAY).
#include "pc/web/canvas_display.h"

namespace {
[[maybe_unused]] const bool provided = (pc::web::provide(), true);
}  // namespace
