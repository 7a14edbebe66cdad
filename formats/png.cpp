// libpng reports errors by a long jump back to the function that set it up.
// Each entry point here owns its libpng structures in objects made before
// that point, and does the work in a separate function whose frame holds
// nothing that needs destroying, so that the jump skips no destructor; the
// error message is kept in a plain buffer.
#include "formats/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/mode13h.h"

namespace formats::png {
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

struct Source {
  const std::uint8_t* next;
  std::size_t left;
};

void read_from_memory(png_structp png, png_bytep data, png_size_t size) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (size > source->left) png_error(png, "the file ends inside a chunk");
  std::memcpy(data, source->next, size);
  source->next += size;
  source->left -= size;
}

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
Decoded decode_rows(png_structp png, png_infop info, unsigned max_width, unsigned max_height,
                    std::uint64_t file_bytes, bool keep_alpha, Image& image) {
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
    png_bytep trans = nullptr;
    int transparent = 0;
    if (keep_alpha && png_get_tRNS(png, info, &trans, &transparent, nullptr) == PNG_INFO_tRNS &&
        trans != nullptr) {
      image.alpha.assign(trans, trans + transparent);
    }
  } else {
    png_set_scale_16(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    if (keep_alpha) {
      // A transparent colour becomes an alpha of 0, and pictures without
      // alpha get an opaque one, so that every pixel is red, green, blue, alpha.
      if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    } else {
      png_set_strip_alpha(png);
    }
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

std::string size_text(const Image& image) {
  return std::to_string(image.width) + " x " + std::to_string(image.height);
}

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

[[noreturn]] void stop(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

// False when libpng refused; `out` is then unspecified.
bool encode_rows(unsigned width, unsigned height, const std::uint8_t* pixels,
                 const png_color* entries, int colours, std::span<const std::uint8_t> alpha,
                 std::vector<std::uint8_t>& out) {
  std::vector<png_bytep> rows(height);
  for (unsigned y = 0; y < height; ++y) {
    rows[y] = const_cast<png_bytep>(pixels) + std::size_t{y} * width;
  }
  Sink sink{&out, false};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, stop, on_warning);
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
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, entries, colours);
  if (!alpha.empty()) {
    png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

namespace {

Result<Image> decode_image(std::span<const std::uint8_t> bytes, unsigned max_width,
                           unsigned max_height, std::string_view limit, bool keep_alpha) {
  constexpr std::size_t kSignature = 8;
  if (bytes.size() < kSignature || png_sig_cmp(bytes.data(), 0, kSignature) != 0) {
    return Error{"not a PNG file"};
  }
  Source source{bytes.data() + kSignature, bytes.size() - kSignature};
  ErrorText error;
  ReadStructs structs(&error);
  if (!structs.png || !structs.info) return Error{"not enough memory to read it"};
  Image image;
  if (setjmp(png_jmpbuf(structs.png))) return Error{std::string("damaged PNG: ") + error.text};
  png_set_read_fn(structs.png, &source, read_from_memory);
  png_set_sig_bytes(structs.png, kSignature);
  // Sizes are judged below against the caller's limit, not libpng's own.
  png_set_user_limits(structs.png, 0x7FFFFFFF, 0x7FFFFFFF);
  const Decoded result = decode_rows(structs.png, structs.info, max_width, max_height, bytes.size(),
                                     keep_alpha, image);
  if (result == Decoded::kTooLarge) {
    return Error{"a " + size_text(image) + " picture; " + std::string(limit)};
  }
  if (result == Decoded::kTooShort) {
    return Error{"damaged PNG: a " + size_text(image) +
                 " picture needs more data than the file holds"};
  }
  if (result == Decoded::kNoMemory) return Error{"not enough memory for its pixels"};
  return image;
}

}  // namespace

Result<Image> decode(std::span<const std::uint8_t> bytes, unsigned max_width, unsigned max_height,
                     std::string_view limit) {
  return decode_image(bytes, max_width, max_height, limit, false);
}

Result<Raster> decode_raster(std::span<const std::uint8_t> bytes, unsigned max_width,
                             unsigned max_height, std::string_view limit) {
  Result<Image> image = decode_image(bytes, max_width, max_height, limit, true);
  if (!image) return Error{image.message()};
  Image& i = image.value();
  Raster r;
  r.width = i.width;
  r.height = i.height;
  r.indexed = i.indexed;
  r.pixels = std::move(i.pixels);
  r.colours = std::move(i.palette);
  r.alpha = std::move(i.alpha);
  return r;
}

Result<std::vector<std::uint8_t>> encode_indexed(unsigned width, unsigned height,
                                                 std::span<const std::uint8_t> pixels,
                                                 std::span<const std::uint8_t> palette8,
                                                 std::span<const std::uint8_t> alpha) {
  if (width == 0 || height == 0) {
    return Error{"a PNG cannot hold a picture of " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels: each side must be at least 1"};
  }
  const std::size_t colours = palette8.size() / 3;
  if (colours < 1 || colours > base::kPaletteEntries ||
      pixels.size() != std::size_t{width} * height || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
      alpha.size() > colours) {
    return Error{"not a picture that an indexed PNG holds"};
  }
  png_color entries[base::kPaletteEntries];
  for (std::size_t i = 0; i < colours; ++i) {
    entries[i] = {palette8[3 * i], palette8[3 * i + 1], palette8[3 * i + 2]};
  }
  std::vector<std::uint8_t> out;
  if (!encode_rows(width, height, pixels.data(), entries, static_cast<int>(colours), alpha, out)) {
    return Error{"not enough memory to encode it as PNG"};
  }
  return out;
}

}  // namespace formats::png
