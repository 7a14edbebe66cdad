// Encoding into memory, then one safe write of the file.
#include "pc/png/png_file.h"

#include "base/file_replace.h"
#include "formats/png.h"
#include "pc/devices.h"

namespace pc::png {

// The whole PNG is encoded in memory before the disk is touched, so a picture that fails to encode
// leaves the file as it was. write_screen then passes the bytes to write_file, which begins, fills
// and commits a replacement, stopping at the first step that fails. provide registers write_screen
// as the adapter's screenshot writer.
bool write_file(const char* path, const std::vector<std::uint8_t>& bytes, bool new_file,
                std::string& why) {
  base::FileReplacement out;
  if (out.begin(path, new_file ? base::Target::kNew : base::Target::kExistingOrNew) &&
      out.write_all(bytes.data(), bytes.size()) && out.commit()) {
    return true;
  }
  why = out.reason();
  return false;
}

bool write_screen(const char* path, const ScreenPicture& picture, bool new_file, std::string& why) {
  const formats::Result<std::vector<std::uint8_t>> bytes =
      formats::png::encode_indexed(kScreenWidth, kScreenHeight, picture.pixels, picture.colours);
  if (!bytes) {
    why = bytes.message();
    return false;
  }
  return write_file(path, bytes.value(), new_file, why);
}

void provide() {
  provide_screenshot_writer(write_screen);
}

}  // namespace pc::png
