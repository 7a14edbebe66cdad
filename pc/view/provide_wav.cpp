// Hands the WAV writer to the adapter before main runs, in programs that
// never mention sound too (PCEMU_SOUND). Nothing refers to this object, so
// it reaches a program only because pc_view links its archive whole.
#include "pc/wav/sound_file.h"

namespace {
[[maybe_unused]] const bool provided = (pc::wav::provide(), true);
}  // namespace
