#include "tools/convert/png_files.h"

#include <cerrno>
#include <cstring>

#include "base/mode13h.h"
#include "tools/convert/output_file.h"
#include "tools/convert/picture.h"

namespace celconv {

PngImage read_png(const std::string& name, unsigned max_width, unsigned max_height,
                  const std::string& limit) {
  return value_or_fail(name,
                       formats::png::decode(read_whole_file(name), max_width, max_height, limit));
}

void write_indexed_png(base::FileReplacement& out, const std::string& name, unsigned width,
                       unsigned height, const std::uint8_t* pixels, const std::uint8_t* palette8) {
  const std::vector<std::uint8_t> bytes = value_or_fail(
      name, formats::png::encode_indexed(width, height, {pixels, std::size_t{width} * height},
                                         {palette8, base::kPaletteBytes}));
  if (!out.write_all(bytes.data(), bytes.size())) {
    fail(name, std::string("could not be written: ") + std::strerror(errno));
  }
}

}  // namespace celconv
