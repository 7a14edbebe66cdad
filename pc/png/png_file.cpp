// Encoding with libpng into memory, then one safe write of the file.
#include "pc/png/png_file.h"

#include <png.h>

#include "base/file_replace.h"
#include "pc/devices.h"

namespace pc::png {
namespace {

struct Sink {
  std::vector<std::uint8_t>* out;
  bool failed;
};

void append(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  try {
    sink->out->insert(sink->out->end(), data, data + size);
  } catch (...) {
    sink->failed = true;
  }
  // Outside the handler: png_error does not return.
  if (sink->failed) png_error(png, "out of memory");
}

void flush(png_structp) {}

[[noreturn]] void fail(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

}  // namespace

bool encode_indexed(int width, int height, const std::uint8_t* pixels, const std::uint8_t* palette,
                    int colours, std::vector<std::uint8_t>& out) {
  if (width <= 0 || height <= 0 || colours < 1 || colours > 256) return false;
  out.clear();
  Sink sink{&out, false};
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows[y] = const_cast<png_bytep>(pixels) + static_cast<std::size_t>(y) * width;
  }
  png_color entries[256];
  for (int i = 0; i < colours; ++i) {
    entries[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  }

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Nothing with a destructor is made between here and libpng's calls, so
  // the jump back on an error skips no C++ object.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, append, flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, entries, colours);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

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
  std::vector<std::uint8_t> bytes;
  if (!encode_indexed(kScreenWidth, kScreenHeight, picture.pixels.data(), picture.colours.data(),
                      256, bytes)) {
    why = "not enough memory to encode it";
    return false;
  }
  return write_file(path, bytes, new_file, why);
}

void provide() {
  provide_screenshot_writer(write_screen);
}

}  // namespace pc::png
