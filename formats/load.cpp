// The one way from bytes to the kit's pictures and palettes: the kind test
// picks the reader, the limits are judged from the header before memory is
// taken, and the colour choices are colour_match.h's.
#include "formats/load.h"

#include <algorithm>
#include <cstdio>

#include "base/colour.h"
#include "formats/bmp.h"
#include "formats/cel.h"
#include "formats/colour_match.h"
#include "formats/gif.h"
#include "formats/pcx.h"
#include "formats/pcx_pictures.h"
#include "formats/png.h"
#include "formats/swatch.h"

namespace formats {
namespace {

using Bytes = std::span<const std::uint8_t>;

std::string size_text(unsigned width, unsigned height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// "a PNG picture of 200000000 pixels; celconv reads at most ..."
std::optional<Error> over_pixels(std::uint64_t pixels, const Limits& limits, const char* what) {
  if (pixels <= limits.max_pixels) return std::nullopt;
  const std::string why = limits.pixel_limit.empty()
                              ? "at most " + std::to_string(limits.max_pixels) + " are read"
                              : limits.pixel_limit;
  return Error{std::string("a ") + what + " of " + std::to_string(pixels) + " pixels; " + why};
}

Result<LoadedRaster> with(Result<Raster> decoded, Kind kind, PaletteOrigin origin) {
  if (!decoded) return Error{decoded.message()};
  LoadedRaster l;
  l.raster = std::move(decoded).value();
  l.kind = kind;
  l.origin = l.raster.indexed ? origin : PaletteOrigin::kMadeFromColours;
  if (!l.raster.note.empty()) l.notes.push_back(l.raster.note);
  return l;
}

Result<LoadedRaster> load_png(Bytes b, const Limits& limits) {
  // A header that claims more than the bytes could inflate to is damaged,
  // and the decoder says so before it takes any memory; one that could be
  // honest is held to the limit here. A claim past the limit is read only
  // as far as that takes (read_bound.h), so it is judged before the cut.
  if (auto e = over_limit(b, Kind::kPng, limits)) return *e;
  const auto h = png::read_header(b);
  const bool possible = h && png::is_possible(*h);
  // Impossible header fields are the decoder's to name, cut or not.
  if (limits.cut_at_bound && (!h || possible)) {
    return Error{"damaged PNG: longer than any PNG of its size can need"};
  }
  return with(png::decode_raster(b, limits.max_width, limits.max_height, limits.size_limit),
              Kind::kPng, PaletteOrigin::kOwn);
}

PaletteOrigin pcx_origin(Bytes b) {
  const Result<pcx::Header> header = pcx::read_header(b);
  if (!header) return PaletteOrigin::kOwn;
  const pcx::Header& h = header.value();
  if (h.bits_per_pixel != pcx::kBitsPerPixel || h.planes != pcx::kPlanes) {
    return PaletteOrigin::kPcxHeader;
  }
  if (b.size() <= pcx::kMinimumSize) return PaletteOrigin::kOwn;
  return pcx::palette_source(b) == pcx::PaletteSource::kAfterMarker ? PaletteOrigin::kPcxMarked
                                                                    : PaletteOrigin::kPcxUnmarked;
}

// A PCX holds its 256-colour palette at its very end, so one longer than
// its picture can need is refused rather than read without that end.
Result<LoadedRaster> load_pcx(Bytes b, const Limits& limits) {
  if (auto e = over_limit(b, Kind::kPcx, limits)) return *e;
  // A header without a claim is the decoder's to name, cut or not.
  if (limits.cut_at_bound && pcx::claim(b)) {
    return Error{"is longer than any PCX picture of the size it claims can need"};
  }
  return with(pcx::decode_any(b), Kind::kPcx, pcx_origin(b));
}

Result<LoadedRaster> load_other(Bytes b, Kind kind, const Limits& limits) {
  switch (kind) {
    case Kind::kGif:
      if (auto e = over_limit(b, kind, limits)) return *e;
      return with(gif::decode(b), kind, PaletteOrigin::kOwn);
    case Kind::kBmp:
      if (auto e = over_limit(b, kind, limits)) return *e;
      return with(bmp::decode(b), kind, PaletteOrigin::kOwn);
    case Kind::kCel: {
      if (auto e = over_limit(b, kind, limits)) return *e;
      Result<Picture> p = cel::decode(b);
      if (!p) return Error{p.message()};
      return with(raster_of(p.value()), kind, PaletteOrigin::kOwn);
    }
    case Kind::kPcx:
      return load_pcx(b, limits);
    default:
      return Error{"not a PNG file (nor a GIF, BMP, PCX or CEL picture)"};
  }
}

LoadedPalette from_colours(Colours colours, std::string form) {
  LoadedPalette p;
  p.colours = std::move(colours);
  for (std::size_t i = 0; i < p.colours.size() && i < base::kPaletteBytes; ++i) {
    p.levels[i] = base::level_from_channel(p.colours[i]);
  }
  p.form = std::move(form);
  p.precision = Precision::kEightBit;
  return p;
}

// A text palette keeps its words, so that writing it again keeps them too.
LoadedPalette from_text(NamedColours text, std::string form) {
  LoadedPalette p = from_colours(std::move(text.colours), std::move(form));
  p.names = std::move(text.names);
  p.title = std::move(text.title);
  p.columns = text.columns;
  return p;
}

// An indexed picture's colour table, as the picture's own reader gave it.
Result<LoadedPalette> from_raster(const Raster& r, const char* what) {
  if (!r.indexed) {
    return Error{std::string("a ") + what + " picture without a palette (its pixels are colours)"};
  }
  return from_colours(r.colours, std::string("the palette of a ") + what + " picture");
}

Result<LoadedPalette> palette_of_picture(Bytes b, Kind kind, const PaletteOptions& options) {
  if (kind == Kind::kCel) {
    Result<Picture> p = cel::decode(b);
    if (!p) return Error{p.message()};
    return palette_of_levels(p.value().palette, "the palette of a CEL picture");
  }
  if (kind == Kind::kPng) {
    // A swatch is read by its cells, whatever its palette holds (an editor
    // may have compacted it); any other indexed picture gives its palette.
    Limits limits = options.limits;
    limits.max_width = limits.max_height = 16384;
    limits.size_limit = "a palette picture is at most 16384 x 16384 pixels";
    Result<LoadedRaster> png = load_png(b, limits);
    if (!png) return Error{png.message()};
    const Raster& r = png.value().raster;
    Result<Palette> cells = palette_from_swatch(r);
    if (cells) return palette_of_levels(cells.value(), "a palette swatch");
    if (!r.indexed) return Error{cells.message()};
    return from_colours(r.colours, "the palette of a PNG picture");
  }
  Result<LoadedRaster> r = load_other(b, kind, options.limits);
  if (!r) return Error{r.message()};
  Result<LoadedPalette> p = palette_of_raster(r.value());
  if (p) p.value().warnings = r.value().notes;
  return p;
}

}  // namespace

std::optional<Error> over_limit(Bytes b, Kind kind, const Limits& limits) {
  switch (kind) {
    case Kind::kPng:
      // A header that claims more than the bytes could inflate to is
      // damaged, and the decoder says so before it takes any memory; one
      // that could be honest is held to the limit here, as is one whose
      // file went on past what was read of it (read_bound.h).
      if (const auto h = png::read_header(b);
          h && png::is_possible(*h) &&
          (png::could_be_honest(*h, b.size()) || limits.cut_at_bound)) {
        return over_pixels(std::uint64_t{h->width} * h->height, limits, "PNG picture");
      }
      return std::nullopt;
    case Kind::kPcx:
      if (const auto c = pcx::claim(b)) {
        return over_pixels(c->width * c->height, limits, "PCX picture");
      }
      return std::nullopt;
    case Kind::kGif:
      if (const auto screen = gif::screen(b)) {
        const std::uint64_t pixels = std::uint64_t{screen->first} * screen->second;
        if (auto e = over_pixels(pixels, limits, "GIF picture")) return e;
      }
      // Its first image is decoded whatever the screen (which may be 0 x 0).
      if (const auto image = gif::first_image(b)) {
        return over_pixels(std::uint64_t{image->width} * image->height, limits, "GIF picture");
      }
      return std::nullopt;
    case Kind::kBmp:
      if (const auto c = bmp::claim(b)) {
        return over_pixels(c->width * c->height, limits, "BMP picture");
      }
      return std::nullopt;
    case Kind::kCel:
      if (b.size() >= cel::kHeaderSize) {
        const std::uint64_t pixels = std::uint64_t{read_u16(b.data() + cel::kWidthOffset)} *
                                     read_u16(b.data() + cel::kHeightOffset);
        return over_pixels(pixels, limits, "CEL picture");
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

Result<LoadedPalette> palette_of_raster(const LoadedRaster& loaded) {
  Result<LoadedPalette> p = from_raster(loaded.raster, format_name(loaded.kind));
  if (!p || loaded.kind != Kind::kPcx) return p;
  // As the library reads a PCX palette: each 8-bit level divided by 4.
  LoadedPalette& pcx = p.value();
  for (std::size_t i = 0; i < pcx.colours.size() && i < base::kPaletteBytes; ++i) {
    pcx.levels[i] = static_cast<std::uint8_t>(pcx.colours[i] >> 2);
  }
  return p;
}

const char* origin_text(PaletteOrigin origin) {
  switch (origin) {
    case PaletteOrigin::kOwn:
      return "the picture's own";
    case PaletteOrigin::kPcxMarked:
      return "the last 768 bytes, after the marker 0x0C";
    case PaletteOrigin::kPcxUnmarked:
      return "the last 768 bytes, with no marker 0x0C before them: they may be picture data";
    case PaletteOrigin::kPcxHeader:
      return "the 16 entries of the PCX header";
    case PaletteOrigin::kMadeFromColours:
      return "made from the picture's colours";
    case PaletteOrigin::kGiven:
      return "the palette given";
    case PaletteOrigin::kFallback:
      return "the fallback palette";
  }
  return "unknown";
}

Palette channels_of(const Palette& levels) {
  Palette levels8;
  for (std::size_t i = 0; i < base::kPaletteBytes; ++i) {
    levels8[i] = base::channel_from_level(levels[i]);
  }
  return levels8;
}

Raster raster_of(const Picture& picture) {
  Raster r;
  r.width = picture.width;
  r.height = picture.height;
  r.indexed = true;
  r.pixels = picture.pixels;
  for (std::uint8_t v : picture.palette) r.colours.push_back(base::channel_from_level(v));
  return r;
}

Result<LoadedRaster> load_raster(Bytes b, const Limits& limits) {
  const Result<Kind> kind = identify(b);
  if (!kind || !is_picture(kind.value())) {
    return Error{"not a PNG file (nor a GIF, BMP, PCX or CEL picture)"};
  }
  return load_raster_as(b, kind.value(), limits);
}

Result<LoadedRaster> load_raster_as(Bytes b, Kind kind, const Limits& limits) {
  if (kind == Kind::kPng) return load_png(b, limits);
  Result<LoadedRaster> r = load_other(b, kind, limits);
  if (!r) return r;
  const Raster& raster = r.value().raster;
  if (raster.width > limits.max_width || raster.height > limits.max_height) {
    return Error{"a " + size_text(raster.width, raster.height) + " picture; " + limits.size_limit};
  }
  return r;
}

namespace {

// "0, 15 and 200"; a palette that holds one colour in many entries is named
// by its first few.
std::string entry_list(const std::vector<std::uint8_t>& entries) {
  constexpr std::size_t kMostNamed = 8;
  const std::size_t named = entries.size() > kMostNamed ? kMostNamed : entries.size();
  std::string text;
  for (std::size_t k = 0; k < named; ++k) {
    if (k > 0) text += k + 1 == entries.size() ? " and " : ", ";
    text += std::to_string(entries[k]);
  }
  if (named < entries.size()) text += " and " + std::to_string(entries.size() - named) + " more";
  return text;
}

// What the first-entry rule chose where the palette holds a colour twice:
// a picture brought back from an editor may have meant the other entry.
void add_choice_warnings(const std::vector<Choice>& choices, const std::string& hint,
                         std::vector<std::string>& warnings) {
  constexpr std::size_t kMostLines = 8;
  for (std::size_t n = 0; n < choices.size() && n < kMostLines; ++n) {
    const Choice& c = choices[n];
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(c.colour));
    warnings.push_back(std::to_string(c.pixels) + (c.pixels == 1 ? " pixel" : " pixels") +
                       " of the colour " + colour + " matched entries " + entry_list(c.entries) +
                       " and took " + std::to_string(c.took) + "; " + hint +
                       " keeps the indices of the picture they came from");
  }
  if (choices.size() > kMostLines) {
    warnings.push_back("and " + std::to_string(choices.size() - kMostLines) +
                       " more colours that the palette holds in several entries; " + hint +
                       " keeps the indices of the picture they came from");
  }
}

// `take` is the raster's to give up, or null when it must stay as it is.
Result<LoadedPicture> kit_picture_of(const LoadedRaster& loaded, Raster* take,
                                     const PictureOptions& options) {
  const Raster& r = loaded.raster;
  MatchRules rules;
  rules.nearest = options.nearest;
  rules.opaque_zero = options.opaque_zero;
  LoadedPicture p;
  p.kind = loaded.kind;
  p.origin = loaded.origin;
  p.notes = loaded.notes;
  rules.alpha_threshold = options.alpha_threshold;
  rules.original = options.original;
  // Without a palette given, an edited picture comes back in its original's.
  Palette original_levels{};
  if (options.original && !options.palette) {
    for (std::size_t i = 0; i < base::kPaletteBytes; ++i) {
      original_levels[i] = base::level_from_channel(options.original->colours8[i]);
    }
  }
  if (options.palette) {
    rules.target = &options.palette->levels;
    rules.target_colours = options.palette->colours;
    p.origin = PaletteOrigin::kGiven;
  } else if (options.original) {
    // Beside an original the indices of an edited picture mean nothing (an
    // editor may have reordered them): its colours are found in the
    // original's palette, which for sprites is the fallback's.
    rules.target = &original_levels;
    rules.target_colours = options.original->colours8;
    p.origin = PaletteOrigin::kGiven;
  } else if (options.fallback) {
    rules.target = options.fallback;
    rules.trust_indices = true;
    p.origin = PaletteOrigin::kFallback;
  } else if (loaded.kind == Kind::kPcx) {
    rules.levels = LevelRule::kQuarter;
  }
  Result<Matched> m = take ? match_colours(std::move(*take), rules, options.colour_limit)
                           : match_colours(r, rules, options.colour_limit);
  if (!m) return Error{m.message()};
  p.picture = std::move(m.value().picture);
  p.moved = m.value().moved;
  if (p.moved > 0) {
    p.warnings.push_back(std::to_string(p.moved) + (p.moved == 1 ? " pixel" : " pixels") +
                         " took the nearest colour of " + options.palette_label);
  }
  const Matched& matched = m.value();
  if (matched.exchanged > 0) {
    p.warnings.push_back("the transparent entry " + std::to_string(matched.exchanged) +
                         " was exchanged with entry 0, pixels and palette: index 0 is the "
                         "kit's transparent colour");
  }
  if (matched.made_opaque > 0) {
    p.warnings.push_back(std::to_string(matched.made_opaque) +
                         (matched.made_opaque == 1 ? " partly transparent pixel was"
                                                   : " partly transparent pixels were") +
                         " made opaque (" + options.threshold_hint +
                         " makes those of alpha below N transparent)");
  }
  if (!options.original) add_choice_warnings(matched.choices, options.original_hint, p.warnings);
  return p;
}

}  // namespace

Result<LoadedPicture> kit_picture(const LoadedRaster& loaded, const PictureOptions& options) {
  return kit_picture_of(loaded, nullptr, options);
}

Result<LoadedPicture> kit_picture(LoadedRaster&& loaded, const PictureOptions& options) {
  return kit_picture_of(loaded, &loaded.raster, options);
}

Result<LoadedPicture> load_picture(Bytes bytes, const PictureOptions& options) {
  Result<LoadedRaster> r = load_raster(bytes, options.limits);
  if (!r) return Error{r.message()};
  return kit_picture(std::move(r.value()), options);
}

LoadedPalette palette_of_levels(const Palette& levels, std::string form) {
  LoadedPalette p;
  p.levels = levels;
  for (std::uint8_t v : levels) p.colours.push_back(base::channel_from_level(v));
  p.form = std::move(form);
  p.precision = Precision::kSixBit;
  return p;
}

Result<LoadedPalette> load_palette(Bytes b, const PaletteOptions& options) {
  const Result<Kind> kind = identify(b);
  if (kind && kind.value() == Kind::kBarePalette) {
    const Result<RawPalette> raw =
        decode_raw(std::span<const std::uint8_t, 768>(b.data(), 768), options.levels);
    if (!raw) return Error{raw.message()};
    LoadedPalette p;
    if (!raw.value().six_bit) {
      p = from_colours(raw.value().levels, "768 bytes of 8-bit levels");
    } else {
      Palette kit;
      std::copy(raw.value().levels.begin(), raw.value().levels.end(), kit.begin());
      p = palette_of_levels(kit, "the kit's 768 bytes of 6-bit levels");
    }
    if (raw.value().ambiguous) {
      p.warnings.push_back(
          "768 bytes whose levels are all 0-63: taken as the kit's 6-bit levels "
          "(--levels 8 reads them as 8-bit levels)");
    }
    return p;
  }
  if (kind && kind.value() == Kind::kGimpPalette) {
    Result<NamedColours> c = decode_named_gpl(b);
    if (!c) return Error{c.message()};
    return from_text(std::move(c).value(), "a GIMP palette");
  }
  if (kind && kind.value() == Kind::kJascPalette) {
    Result<NamedColours> c = decode_named_jasc(b);
    if (!c) return Error{c.message()};
    return from_text(std::move(c).value(), "a JASC-PAL palette");
  }
  if (kind && is_picture(kind.value())) return palette_of_picture(b, kind.value(), options);
  return Error{
      "not a palette file: read are the kit's PAL (768 bytes of 6-bit levels), 768 bytes of "
      "8-bit levels, GIMP (.gpl) and JASC-PAL palettes, swatch pictures, and the palettes "
      "of CEL, PCX, PNG, GIF and BMP pictures"};
}

}  // namespace formats
