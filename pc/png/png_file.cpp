// Encoding into memory, then one safe write of the file.
#include "pc/png/png_file.h"

#include "base/file_replace.h"
#include "formats/png.h"
#include "pc/devices.h"

namespace pc::png {

bool write_file(const char* path, const std::vector<std::uint8_t>& bytes) {
  base::FileReplacement out;
  return out.begin_or_create(path) && out.write_all(bytes.data(), bytes.size()) && out.commit();
}

bool write_screen(const char* path, const ScreenPicture& picture) {
  const formats::Result<std::vector<std::uint8_t>> bytes =
      formats::png::encode_indexed(kScreenWidth, kScreenHeight, picture.pixels, picture.colours);
  return bytes && write_file(path, bytes.value());
}

void provide() {
  provide_screenshot_writer(write_screen);
}

}  // namespace pc::png
