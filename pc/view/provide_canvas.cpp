// Hands the page's canvas to the adapter as its window before main runs, in
// programs that never mention it too (PCEMU_DISPLAY). Nothing refers to this
// object, so it reaches a program only because pc_view links its archive
// whole. Built for WebAssembly only.
#include "pc/web/canvas_display.h"

namespace {
[[maybe_unused]] const bool provided = (pc::web::provide(), true);
}  // namespace
