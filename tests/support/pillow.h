// Pictures made and read by independent programs: Pillow through Debian's
// /usr/bin/python3, and command-line encoders (netpbm, ImageMagick, giflib).
#pragma once

#include <string>
#include <vector>

#include "support/files.h"

namespace testsupport {

// Runs a Python script with `import sys` and Pillow's Image loaded; its
// standard output. A failure of the script fails the test.
std::string pillow(const std::string& script, const std::vector<std::string>& args = {});

// Whether /usr/bin/python3 has Pillow, for tests that skip without it.
bool have_pillow();

// What Pillow reads from a picture file.
struct PillowSees {
  std::string mode;
  unsigned width = 0, height = 0;
  Bytes palette;  // 8-bit levels; empty when the picture has none
  Bytes pixels;   // indices, or the bytes of its mode
  Bytes rgb;      // the picture converted to red, green, blue
  Bytes rgba;     // the picture converted to red, green, blue, alpha
};
PillowSees pillow_reads(const std::string& path);

// Runs a shell command line; false (and a test failure) when it fails.
bool shell(const std::string& command);

}  // namespace testsupport
