// PNG reading through libpng; writing goes through the adapter's PNG writer.
// libpng reports errors by a long jump back to the function that set it up.
// Each entry point here owns its libpng structures and its stream in objects
// made before that point, and does the work in a separate function whose
// frame holds nothing that needs destroying, so that the jump skips no
// destructor; the error message is kept in a plain buffer.
#include "tools/convert/png_files.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "pc/png/png_file.h"
#include "tools/convert/picture.h"

namespace celconv {
namespace {

struct ErrorText {
  char text[256] = {};
};

void on_error(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

// Warnings (an unknown chunk, a doubtful colour profile) do not stop a read.
void on_warning(png_structp, png_const_charp) {}

class InputFile {
 public:
  explicit InputFile(const std::string& name) : fp_(std::fopen(name.c_str(), "rb")) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() {
    if (fp_) std::fclose(fp_);
  }
  std::FILE* get() const { return fp_; }

 private:
  std::FILE* fp_;
};

class ReadStructs {
 public:
  explicit ReadStructs(ErrorText* error)
      : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, error, on_error, on_warning)),
        info(png ? png_create_info_struct(png) : nullptr) {}
  ReadStructs(const ReadStructs&) = delete;
  ReadStructs& operator=(const ReadStructs&) = delete;
  ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  png_structp png;
  png_infop info;
};

enum class Decoded { kWhole, kTooLarge, kTooShort, kNoMemory };

// Deflate turns one byte into at most 1032. A file of n bytes thus holds at
// most 1032 n bytes of pixel data: a header that claims more is damaged, and
// is refused before the pixels' memory is taken (a few bytes of header could
// otherwise have the whole picture's worth allocated and cleared).
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Everything after the signature, between the set jump and the return.
Decoded decode(png_structp png, png_infop info, unsigned max_width, unsigned max_height,
               std::uint64_t file_bytes, PngImage& image) {
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colour_type = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour_type, nullptr, nullptr, nullptr);
  image.width = width;
  image.height = height;
  if (width > max_width || height > max_height) return Decoded::kTooLarge;
  const std::uint64_t pixel_bits = std::uint64_t{png_get_channels(png, info)} * unsigned(depth);
  if (std::uint64_t{width} * height * pixel_bits / 8 > kMaxDeflateRatio * file_bytes) {
    return Decoded::kTooShort;
  }

  image.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (image.indexed) {
    png_set_packing(png);  // 1, 2 and 4-bit indices to a byte each
    png_colorp plte = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &plte, &entries) == PNG_INFO_PLTE) {
      for (int i = 0; i < entries; ++i) {
        image.palette.insert(image.palette.end(), {plte[i].red, plte[i].green, plte[i].blue});
      }
    }
  } else {
    png_set_scale_16(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const std::size_t row_bytes = png_get_rowbytes(png, info);
  try {
    image.pixels.resize(row_bytes * height);
  } catch (const std::bad_alloc&) {
    return Decoded::kNoMemory;
  }
  // Each pass fills in its own pixels of the same rows.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, image.pixels.data() + y * row_bytes, nullptr);
    }
  }
  png_read_end(png, nullptr);
  return Decoded::kWhole;
}

}  // namespace

PngImage read_png(const std::string& name, unsigned max_width, unsigned max_height,
                  const std::string& limit) {
  InputFile in(name);
  if (!in.get()) fail(name, std::string("cannot be opened: ") + std::strerror(errno));
  png_byte signature[8];
  if (std::fread(signature, 1, sizeof signature, in.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    fail(name, std::ferror(in.get()) ? std::string("cannot be read: ") + std::strerror(errno)
                                     : std::string("not a PNG file"));
  }

  // A stream of unknown length (a pipe) is not bounded. Volatile, as a local
  // that lives across the set jump below.
  struct stat st;
  const volatile std::uint64_t file_bytes = fstat(fileno(in.get()), &st) == 0 && S_ISREG(st.st_mode)
                                                ? static_cast<std::uint64_t>(st.st_size)
                                                : UINT64_MAX / kMaxDeflateRatio;

  ErrorText error;
  ReadStructs structs(&error);
  if (!structs.png || !structs.info) fail(name, "not enough memory to read it");
  PngImage image;
  if (setjmp(png_jmpbuf(structs.png))) fail(name, std::string("damaged PNG: ") + error.text);
  png_init_io(structs.png, in.get());
  png_set_sig_bytes(structs.png, sizeof signature);
  // Sizes are judged below against the caller's limit, not libpng's own.
  png_set_user_limits(structs.png, 0x7FFFFFFF, 0x7FFFFFFF);
  const Decoded result =
      decode(structs.png, structs.info, max_width, max_height, file_bytes, image);

  if (result == Decoded::kTooLarge) {
    fail(name, "a " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                   " picture; " + limit);
  }
  if (result == Decoded::kTooShort) {
    fail(name, "damaged PNG: a " + std::to_string(image.width) + " x " +
                   std::to_string(image.height) + " picture needs more data than the file holds");
  }
  if (result == Decoded::kNoMemory) fail(name, "not enough memory for its pixels");
  return image;
}

void write_indexed_png(base::FileReplacement& out, const std::string& name, unsigned width,
                       unsigned height, const std::uint8_t* pixels, const std::uint8_t* palette8) {
  if (width == 0 || height == 0) {
    fail(name, "a PNG cannot hold a picture of " + std::to_string(width) + " x " +
                   std::to_string(height) + " pixels: each side must be at least 1");
  }
  // Encoded by the same writer as the adapter's screenshots, then written
  // into the temporary in one go.
  std::vector<std::uint8_t> bytes;
  if (!pc::png::encode_indexed(static_cast<int>(width), static_cast<int>(height), pixels, palette8,
                               256, bytes)) {
    fail(name, "not enough memory to encode it as PNG");
  }
  if (!out.write_all(bytes.data(), bytes.size())) {
    fail(name, std::string("could not be written: ") + std::strerror(errno));
  }
}

}  // namespace celconv
