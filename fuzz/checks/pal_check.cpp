// load_PAL on any file: 768 bytes or more fill the palette with the first
// 768 and save back as exactly those; anything shorter gives 0 and leaves the
// palette as it was. Nothing outside the 768 bytes is written.
#include <algorithm>
#include <cstring>

#include "fuzz/checks/checks.h"
#include "fuzz/checks/scratch.h"
#include "rasterlib/rasterlib.h"

namespace fuzzcheck {

std::string load_pal(Input f) {
  constexpr std::size_t kSize = 768, kGuard = 32;
  const std::string name = Scratch::fresh().put("in.pal", f);
  Bytes mem(kGuard + kSize + kGuard, 0xA5);
  std::uint8_t* palette = mem.data() + kGuard;
  std::fill(palette, palette + kSize, 0x5A);
  const Bytes before = mem;

  const bool whole = f.size() >= kSize;
  const std::int16_t result = rasterlib::load_PAL(palette, name.c_str());
  if (result != (whole ? 1 : 0))
    return whole ? "a whole palette was refused" : "a short file gave 1";
  if (!whole) return mem == before ? std::string() : "a short file changed the palette";
  if (!std::equal(mem.begin(), mem.begin() + kGuard, before.begin()) ||
      !std::equal(mem.end() - kGuard, mem.end(), before.end() - kGuard)) {
    return "wrote outside the palette";
  }
  if (std::memcmp(palette, f.data(), kSize) != 0) return "the palette is not the first 768 bytes";

  const std::string out = Scratch::fresh().path("out.pal");
  if (rasterlib::save_PAL(palette, out.c_str()) != 1) return "save_PAL failed";
  const Bytes saved = read_all(out);
  if (saved.size() != kSize || std::memcmp(saved.data(), f.data(), kSize) != 0) {
    return "the palette does not save back as the same 768 bytes";
  }
  return {};
}

}  // namespace fuzzcheck
