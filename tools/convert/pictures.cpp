/*
 * Carries pictures between named files and the coding in formats/. Input bytes are read within a
 * pixel bound and decoded under matching Limits, and any notes are printed before the raster is
 * handed back. Turning a raster into a kit picture is a separate step, so a caller can examine the
 * raster or choose its colours in between. On the way out a picture is encoded completely before
 * write_output is entered, so an encoder's refusal comes before any output byte.
 */
#include "tools/convert/pictures.h"

#include "tools/convert/kit_files.h"
#include "tools/convert/output_file.h"

namespace celconv {
namespace {

// Takes the raster by value so that a temporary can be moved in and out again without copying its
// pixels.
formats::LoadedRaster with_notes(const std::string& name, formats::LoadedRaster r) {
  for (const std::string& note : r.notes) warn(name, note);
  return r;
}

void write_bytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  write_output(name, [&](base::FileReplacement& out) {
    write_or_fail(out, name, bytes.data(), bytes.size());
  });
}

}  // namespace

// Sets the numbers together with the words a refusal will use, so that a message names the same
// limit that was applied. `cut_at_bound` is left for callers to set, as it depends on how the read
// ended.
formats::Limits limits_for(unsigned max_width, unsigned max_height, const std::string& limit,
                           std::uint64_t max_pixels) {
  formats::Limits l;
  l.max_pixels = max_pixels;
  l.pixel_limit =
      "celconv reads at most " + std::to_string(max_pixels) + " (--max-pixels N sets the limit)";
  l.max_width = max_width;
  l.max_height = max_height;
  l.size_limit = limit;
  return l;
}

formats::LoadedRaster read_picture(const std::string& name, unsigned max_width, unsigned max_height,
                                   const std::string& limit, std::uint64_t max_pixels) {
  const Input in = read_input(name, max_pixels);
  formats::Limits limits = limits_for(max_width, max_height, limit, max_pixels);
  // Tells the decoder that the bytes stop where the reading did, not where the file does. It has
  // to be set before load_raster, which takes the limits as they stand.
  limits.cut_at_bound = in.longer;
  return with_notes(name, value_or_fail(name, formats::load_raster(in.bytes, limits)));
}

// Takes bytes already read, so a caller may use them for something else too without reading the
// input twice, which a pipe would not allow. The kind is fixed as PCX here, where read_picture
// leaves load_raster to find it.
formats::LoadedRaster decode_pcx_raster(const std::string& name, const Input& in,
                                        std::uint64_t max_pixels) {
  formats::Limits limits = limits_for(~0u, ~0u, "", max_pixels);
  limits.cut_at_bound = in.longer;
  return with_notes(
      name, value_or_fail(name, formats::load_raster_as(in.bytes, formats::Kind::kPcx, limits)));
}

formats::LoadedRaster read_pcx_raster(const std::string& name, std::uint64_t max_pixels) {
  return decode_pcx_raster(name, read_input(name, max_pixels), max_pixels);
}

Picture kit_picture(const formats::LoadedRaster& raster, const std::string& name,
                    const ColourChoice& choice, const Palette* fallback, const std::string& limit) {
  formats::PictureOptions o;
  // Borrowed, not copied: the pointer leads into `choice`, which must outlive the conversion
  // below. It is set only when a palette was chosen, since an empty optional has nothing to point
  // at.
  if (choice.palette) o.palette = &*choice.palette;
  o.palette_label = choice.palette_name;
  o.nearest = choice.nearest;
  o.opaque_zero = choice.opaque_zero;
  o.fallback = fallback;
  o.colour_limit = limit;
  o.original = choice.original;
  o.alpha_threshold = choice.alpha_threshold;
  formats::LoadedPicture p = value_or_fail(name, formats::kit_picture(raster, o));
  for (const std::string& w : p.warnings) warn(name, w);
  // A member of a local is not moved by a plain return, so without std::move the picture would be
  // copied.
  return std::move(p.picture);
}

ExactColours exact_colours(const formats::Raster& raster, const std::string& name,
                           const std::string& limit) {
  return value_or_fail(name, formats::exact_colours(raster, limit));
}

// The levels here are 8-bit, as the parameter's name says, and the pixels come apart from any
// Picture; the overload below takes a Picture with its own palette.
void write_picture(const std::string& name, unsigned width, unsigned height,
                   const std::vector<std::uint8_t>& pixels, const Palette& levels8,
                   const PictureLook& look) {
  write_bytes(
      name, value_or_fail(name, formats::encode_picture(width, height, pixels, levels8,
                                                        formats::picture_format_for(name), look)));
}

// The name picks the format and labels the messages; no file is opened. write_picture below writes
// out just what this returns.
std::vector<std::uint8_t> encode_picture(const std::string& name, const Picture& picture,
                                         const PictureLook& look) {
  return value_or_fail(name,
                       formats::encode_picture(picture, formats::picture_format_for(name), look));
}

void write_picture(const std::string& name, const Picture& picture, const PictureLook& look) {
  write_bytes(name, encode_picture(name, picture, look));
}

void write_pcx(const std::string& name, const Picture& picture) {
  write_bytes(name, value_or_fail(name, formats::encode_pcx(picture)));
}

}  // namespace celconv
