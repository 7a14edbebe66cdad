// Hands the window to the adapter before main runs, in programs that never
// mention it too (PCEMU_DISPLAY). Nothing refers to this object, so it reaches
// a program only because pc_view links its archive whole. It needs no SDL
// headers, so neither does the installed registration.
#include "pc/window/provide.h"

namespace {
[[maybe_unused]] const bool provided = (pc::window::provide(), true);
}  // namespace
