// Compiled into every program that links pc_window, so that the window is
// handed to the adapter before main runs, in programs that never mention it
// too (PCEMU_DISPLAY). A static library alone would not do: the linker leaves
// out what nothing in the program refers to. It needs no SDL headers, so
// neither does a program that links the installed window.
#include "pc/window/provide.h"

namespace {
[[maybe_unused]] const bool provided = (pc::window::provide(), true);
}  // namespace
