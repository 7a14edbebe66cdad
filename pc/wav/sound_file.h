// The speaker's stream as a WAV file (formats/wav.h): what PCEMU_SOUND
// writes (devices.h). Kept out of the core pc_platform, as the PNG
// screenshots are, so that the core needs no file layout; pc_view hands it
// to the adapter.
#pragma once

#include <memory>
#include <string>

#include "pc/speaker.h"

namespace pc::wav {

// A sink writing the whole run to `path`, mono, 16-bit, at kSoundRate. The
// file is replaced (or made) whole when the run ends, through the kit's
// safe replacement: until then, and when anything fails, what was there
// stays. Null, with `why`, when `path` cannot be written at all (a folder,
// a file the user may not write, a folder that does not exist); a failure
// later is a `pcemu:` line, and the rest of the run is silent in the file.
std::unique_ptr<SoundSink> open_sound_file(const char* path, std::string& why);

// Hands open_sound_file to the adapter; done before main by pc/view.
void provide();

}  // namespace pc::wav
