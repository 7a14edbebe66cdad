// Reading a PNG back with libpng for tests: its size, whether it is
// indexed, and every pixel as 8-bit red, green, blue.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct DecodedPng {
  bool ok = false;
  int width = 0;
  int height = 0;
  bool indexed = false;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom

  const std::uint8_t* at(int x, int y) const { return rgb.data() + 3 * (y * width + x); }
};

inline DecodedPng read_png(const std::string& path) {
  DecodedPng d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return d;
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  d.indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = PNG_FORMAT_RGB;
  d.rgb.resize(PNG_IMAGE_SIZE(image));
  d.ok = png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return d;
}

}  // namespace testsupport
