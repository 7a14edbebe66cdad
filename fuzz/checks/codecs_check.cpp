// The memory codecs of formats/ on any bytes, called directly: each decoder
// either refuses with a message or gives a value that is consistent with the
// bytes, that its encoder writes back as the bytes it came from (as far as
// the format fixes them), and, for PCX pixels, that decodes the same however
// the stream is cut into pieces. The file readers' checks compare the
// decoders with oracles of their own; these hold the codecs to themselves.
#include <algorithm>
#include <vector>

#include "formats/bmp.h"
#include "formats/cel.h"
#include "formats/gif.h"
#include "formats/palette.h"
#include "formats/palette_text.h"
#include "formats/pcx.h"
#include "formats/pcx_pictures.h"
#include "formats/png.h"
#include "formats/rsd.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/scratch.h"

namespace fuzzcheck {
namespace {

std::string cel_codec(Input f) {
  const auto view = formats::cel::view(f);
  const auto picture = formats::cel::decode(f);
  if (picture && !view) return "cel::decode took a file that cel::view refuses";
  if (!picture) return picture.message().empty() ? "cel::decode refused without a word" : "";
  const formats::Picture& p = picture.value();
  if (p.pixels.size() != std::size_t{p.width} * p.height) return "CEL pixels do not fill w x h";
  const auto again = formats::cel::encode(p);
  if (!again) return "cel::encode refused what cel::decode gave";
  const Bytes& e = again.value();
  // Header fields the kit writes its own way (position, size, reserved) aside.
  if (!std::equal(e.begin() + formats::cel::kPaletteOffset, e.end(),
                  f.begin() + formats::cel::kPaletteOffset) ||
      !std::equal(e.begin(), e.begin() + formats::cel::kXOffset, f.begin())) {
    return "a decoded CEL does not encode back to its own bytes";
  }
  return {};
}

std::string rsd_codec(Input f) {
  const auto layout = formats::rsd::parse(f);
  if (!layout) return layout.message().empty() ? "rsd::parse refused without a word" : "";
  if (layout.value().count < 0) return {};
  const auto again = formats::rsd::encode(layout.value().records);
  if (!again) return "rsd::encode refused what rsd::parse gave";
  if (again.value().size() != layout.value().length ||
      !std::equal(again.value().begin(), again.value().end(), f.begin())) {
    return "a parsed RSD does not encode back to its own bytes";
  }
  return {};
}

std::string pcx_codec(Input f) {
  const auto decoded = formats::pcx::decode(f);
  if (!decoded) return decoded.message().empty() ? "pcx::decode refused without a word" : "";
  if (decoded.value().picture.pixels.size() != formats::pcx::kFrameBytes) {
    return "a PCX picture is not 64,000 pixels";
  }
  // The same stream fed in pieces of a size the input itself chooses.
  const std::size_t piece = 1 + f.back() % 7;
  Bytes frame(formats::pcx::kFrameBytes);
  formats::pcx::PixelDecoder d(frame.data());
  const Input stream = f.subspan(formats::pcx::kHeaderSize);
  for (std::size_t at = 0; at < stream.size() && !d.complete(); at += piece) {
    d.feed(stream.subspan(at, std::min(piece, stream.size() - at)));
  }
  if (!d.complete() || frame != decoded.value().picture.pixels) {
    return "PCX pixels fed in pieces decode otherwise than whole";
  }
  return {};
}

std::string palette_codec(Input f) {
  const auto p = formats::palette::decode(f);
  if (!p) return p.message().empty() ? "palette::decode refused without a word" : "";
  if (!std::ranges::equal(formats::palette::encode(p.value()), f)) {
    return "a palette does not encode back to its bytes";
  }
  return {};
}

std::string png_codec(Input f) {
  const auto image = formats::png::decode(f, 1024, 1024, "limit");
  if (!image) return image.message().empty() ? "png::decode refused without a word" : "";
  const formats::png::Image& i = image.value();
  const std::size_t per_pixel = i.indexed ? 1 : 3;
  if (i.pixels.size() != std::size_t{i.width} * i.height * per_pixel) {
    return "a decoded PNG's pixels do not fill its size";
  }
  return {};
}

// A picture of another program's format: refused with a message, or pixels
// that fill its size, indices within what an index holds.
std::string raster_fits(const formats::Result<formats::Raster>& r, const char* what) {
  if (!r) return r.message().empty() ? std::string(what) + " refused without a word" : "";
  const formats::Raster& p = r.value();
  const std::size_t per_pixel = p.indexed ? 1 : 4;
  if (p.pixels.size() != std::size_t{p.width} * p.height * per_pixel) {
    return std::string(what) + " gave pixels that do not fill its size";
  }
  if (p.indexed && p.colours.size() > 768) return std::string(what) + " gave over 256 colours";
  return {};
}

std::string pictures_codec(Input f) {
  if (auto failure = raster_fits(formats::pcx::decode_any(f), "pcx::decode_any");
      !failure.empty()) {
    return failure;
  }
  if (auto failure = raster_fits(formats::bmp::decode(f), "bmp::decode"); !failure.empty()) {
    return failure;
  }
  if (auto failure = raster_fits(formats::gif::decode(f), "gif::decode"); !failure.empty()) {
    return failure;
  }
  // Every frame of an animation, held to a small limit so that a run stays short.
  formats::Result<formats::gif::Animation> frames = formats::gif::decode_frames(f, 1 << 22);
  if (!frames)
    return raster_fits(formats::Result<formats::Raster>(formats::Error{frames.message()}),
                       "gif::decode_frames");
  if (frames.value().frames.size() != frames.value().delays_ms.size()) {
    return "gif::decode_frames gave frames and delays of different counts";
  }
  for (formats::Raster& frame : frames.value().frames) {
    if (auto failure = raster_fits(std::move(frame), "gif::decode_frames"); !failure.empty()) {
      return failure;
    }
  }
  return {};
}

// Text palettes read back as the colours they were written from.
std::string text_palette_codec(Input f) {
  for (bool gimp : {true, false}) {
    const auto colours = gimp ? formats::decode_gpl(f) : formats::decode_jasc(f);
    if (!colours) continue;
    if (colours.value().size() % 3 != 0 || colours.value().size() > 768) {
      return "a text palette gave a part of a colour or over 256";
    }
    const std::string text =
        gimp ? formats::encode_gpl(colours.value(), "fuzz") : formats::encode_jasc(colours.value());
    const Bytes b(text.begin(), text.end());
    const auto again = gimp ? formats::decode_gpl(b) : formats::decode_jasc(b);
    if (!again || again.value() != colours.value()) {
      return "a text palette does not read back as what it was written from";
    }
  }
  return {};
}

// Their words read back too: every name an entry had, GIMP's title and
// columns; the GIMP form names an unnamed entry, the JASC-PAL form does not.
std::string text_palette_words(Input f) {
  for (bool gimp : {true, false}) {
    const auto p = gimp ? formats::decode_named_gpl(f) : formats::decode_named_jasc(f);
    if (!p) continue;
    const formats::NamedColours& was = p.value();
    if (!was.names.empty() && was.names.size() * 3 != was.colours.size()) {
      return "a text palette's names do not go one an entry";
    }
    const std::string text =
        gimp ? formats::encode_named_gpl(was, "fuzz") : formats::encode_named_jasc(was);
    const Bytes b(text.begin(), text.end());
    const auto again = gimp ? formats::decode_named_gpl(b) : formats::decode_named_jasc(b);
    if (!again || again.value().colours != was.colours) {
      return "a named text palette does not read back as its colours";
    }
    for (std::size_t k = 0; k < was.names.size(); ++k) {
      if (!was.names[k].empty() &&
          (k >= again.value().names.size() || again.value().names[k] != was.names[k])) {
        return "a text palette's entry name does not read back";
      }
    }
    if (!gimp && again.value().names != was.names) return "a JASC-PAL palette gained names";
    if (gimp && (again.value().title != was.title.value_or("fuzz") ||
                 again.value().columns != was.columns.value_or(16))) {
      return "a GIMP palette's title or columns do not read back";
    }
  }
  return {};
}

}  // namespace

std::string codecs(Input file) {
  for (Check check : {cel_codec, rsd_codec, pcx_codec, palette_codec, png_codec, pictures_codec,
                      text_palette_codec, text_palette_words}) {
    if (std::string failure = check(file); !failure.empty()) return failure;
  }
  return {};
}

}  // namespace fuzzcheck
