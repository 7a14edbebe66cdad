// Screenshots as PNG files: 8-bit pictures with a palette, encoded by the
// PNG bridge of formats/.
//
// Kept out of the core pc_platform so that it needs only the standard
// library; a program links pc_png (or pc_view) to have it, and linking is
// enough for save_screenshot and PCEMU_SCREENSHOTS to work (devices.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/display.h"

namespace pc::png {

// Makes `bytes` the whole content of the file `path`, existing or new (only
// new with `new_file`), whole or not at all (base/file_replace.h). False,
// with `why`, when nothing was written.
bool write_file(const char* path, const std::vector<std::uint8_t>& bytes, bool new_file,
                std::string& why);

// The screen as a 320 x 200 PNG with the DAC's 256 colours as its palette.
bool write_screen(const char* path, const ScreenPicture& picture, bool new_file, std::string& why);

// Hands write_screen to the adapter; done before main by pc/view.
void provide();

}  // namespace pc::png
