// Handing the speaker's frames to the page.
#include "pc/web/page_sound.h"

#include <emscripten.h>

// Passes each block of samples to the page as a view of the program's memory, without copying: the
// byte address halved, say 4096 to 2048, indexes HEAP16's 16-bit elements.
EM_JS(void, rasterkit_sound, (const void* samples, int count), {
  if (Module["sound"]) Module["sound"](HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});

EM_JS(void, rasterkit_sound_ended, (), {
  if (Module["soundEnded"]) Module["soundEnded"]();
});

namespace pc::web {

void PageSound::play(const std::int16_t* samples, std::size_t count) {
  rasterkit_sound(samples, static_cast<int>(count));
}

void PageSound::run_ending() {
  rasterkit_sound_ended();
}

}  // namespace pc::web
