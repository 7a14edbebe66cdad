// Hands the PNG writer to the adapter before main runs, in programs that never
// mention screenshots too (PCEMU_SCREENSHOTS). Nothing refers to this object,
// so it reaches a program only because pc_view links its archive whole.
#include "pc/png/png_file.h"

namespace {
[[maybe_unused]] const bool provided = (pc::png::provide(), true);
}  // namespace
