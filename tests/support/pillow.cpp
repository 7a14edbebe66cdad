/*
 * Runs Python and shell snippets as child processes through run_tool and turns a bad exit into a
 * test failure. The picture reader goes through the script runner: its script prints one line of
 * mode and size, then four lines of hex, and the C++ side must take them back in exactly that
 * order. The probe for Pillow raises no failure itself, so a test can ask it first and skip.
 */
#include "support/pillow.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/run_tool.h"

namespace testsupport {
namespace {

// Two digits make one byte: "0aff" gives 10 and 255. An empty string gives no bytes, and an odd
// last digit is dropped.
Bytes from_hex(const std::string& hex) {
  Bytes b;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    b.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return b;
}

}  // namespace

std::string pillow(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-c", "import sys\nfrom PIL import Image\n" + script};
  all.insert(all.end(), args.begin(), args.end());
  RunOptions options;
  options.capture_stderr = true;
  RunResult r = run_tool("/usr/bin/python3", all, options);
  EXPECT_TRUE(r.exited && r.status == 0) << "python: " << r << r.err;
  return r.out;
}

bool have_pillow() {
  // A static initialised once, so the probe's child process runs once per test program.
  static const bool found = [] {
    RunOptions quiet;
    quiet.capture_stderr = true;
    const RunResult r = run_tool("/usr/bin/python3", {"-c", "import PIL.Image"}, quiet);
    return r.exited && r.status == 0;
  }();
  return found;
}

PillowSees pillow_reads(const std::string& path) {
  const std::string out = pillow(R"(
im = Image.open(sys.argv[1])
im.load()
print(im.mode, im.size[0], im.size[1])
print(bytes(im.getpalette()).hex() if im.mode == 'P' else '')
print(im.tobytes().hex())
print(im.convert('RGB').tobytes().hex())
print(im.convert('RGBA').tobytes().hex())
)",
                                 {path});
  std::istringstream in(out);
  PillowSees s;
  std::string palette, pixels, rgb, rgba;
  in >> s.mode >> s.width >> s.height;
  // Skips the newline that >> leaves after the height; otherwise the first getline would return an
  // empty palette and every later field would receive the line before its own.
  in.ignore();
  std::getline(in, palette);
  std::getline(in, pixels);
  std::getline(in, rgb);
  std::getline(in, rgba);
  s.palette = from_hex(palette);
  s.pixels = from_hex(pixels);
  s.rgb = from_hex(rgb);
  s.rgba = from_hex(rgba);
  return s;
}

bool shell(const std::string& command) {
  RunOptions options;
  options.capture_stderr = true;
  RunResult r = run_tool("/bin/sh", {"-c", command}, options);
  EXPECT_TRUE(r.exited && r.status == 0) << command << ": " << r << r.err;
  return r.exited && r.status == 0;
}

}  // namespace testsupport
