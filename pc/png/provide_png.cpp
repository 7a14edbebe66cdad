// Compiled into every program that links pc_png, so that the PNG writer is
// handed to the adapter before main runs, in programs that never mention
// screenshots too (PCEMU_SCREENSHOTS). A static library alone would not do:
// the linker leaves out what nothing in the program refers to.
#include "pc/png/png_file.h"

namespace {
[[maybe_unused]] const bool provided = (pc::png::provide(), true);
}  // namespace
