// Loading pictures and palettes from bytes in memory, for every front end
// (the converter, the viewer, the page, Python): any picture the kit reads
// into the kit's 8-bit indices and 6-bit palette, and any palette file into
// its colours. Nothing here touches the file system, prints or exits; every
// failure is a Result whose message does not name the file (the caller puts
// the name in front), and what a user should hear of a load that went
// through all the same comes back as notes and warnings.
//
// A short manual:
//
//   // A picture, its own palette (a PCX's taken as the library takes it):
//   formats::Result<formats::LoadedPicture> p = formats::load_picture(bytes, {});
//   if (!p) report(name + ": " + p.message());
//   for (const std::string& w : p.value().warnings) warn(name + ": " + w);
//   show(p.value().picture);                   // width x height indices, 6-bit levels
//
//   // In the game's palette, whatever form it came in:
//   formats::Result<formats::LoadedPalette> game = formats::load_palette(gpl_bytes, {});
//   formats::PictureOptions o;
//   o.palette = &game.value();
//   o.nearest = true;                          // a colour it lacks takes its nearest entry
//   formats::load_picture(png_bytes, o);
//
//   // A picture that is not to be brought to the kit's indices yet:
//   formats::load_raster(bytes, limits);      // its pixels as the format holds them
//   formats::kit_picture(raster, options);    // then to indices, as load_picture does
//
// Which kind the bytes are is formats::identify's (kind.h); encoders to
// bytes are in encode.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/colour_match.h"
#include "formats/kind.h"
#include "formats/palette_text.h"
#include "formats/picture.h"
#include "formats/raster.h"
#include "formats/result.h"

namespace formats {

// The most pixels a picture may hold before its memory is taken: the figure
// other image libraries stop decompression bombs at, about 179 million (a
// 13,377 x 13,377 square, 716 MB as 8-bit red, green, blue, alpha).
inline constexpr std::uint64_t kDefaultMaxPixels = 178956970;

struct Limits {
  // Judged from the header, before any pixel is decoded: "a PNG picture of
  // 200000000 pixels; " and then `pixel_limit`, or when that is empty
  // "at most 178956970 are read".
  std::uint64_t max_pixels = kDefaultMaxPixels;
  std::string pixel_limit;
  // Judged before a PNG's pixels are decoded and once any other picture is:
  // "a 70000 x 10 picture; " and then `size_limit`.
  unsigned max_width = 65535, max_height = 65535;
  std::string size_limit = "a CEL file holds at most 65535 x 65535 pixels";
  // The bytes are the start of a longer input, cut where a file of the size
  // its header claims would end (read_bound.h): a PNG or PCX is then refused
  // as longer than any of its size can need.
  bool cut_at_bound = false;
};

// Where a loaded picture's palette came from.
enum class PaletteOrigin {
  kOwn,              // the picture's own: a CEL's, an indexed PNG's, GIF's or BMP's
  kPcxMarked,        // a PCX's last 768 bytes, after the marker 0Ch
  kPcxUnmarked,      // a PCX's last 768 bytes with no marker: they may be pixels
  kPcxHeader,        // a PCX of 16 colours or fewer: its header's 16 entries
  kMadeFromColours,  // a picture of colours given a palette of those colours
  kGiven,            // the palette asked for (PictureOptions::palette)
  kFallback,         // the fallback palette (PictureOptions::fallback)
};
// "the picture's own", "the last 768 bytes, after the marker 0x0C", ...
const char* origin_text(PaletteOrigin origin);

// A picture as its format holds it, before the kit's indices.
struct LoadedRaster {
  Raster raster;
  Kind kind = Kind::kPng;
  PaletteOrigin origin = PaletteOrigin::kOwn;  // kMadeFromColours: no palette of its own
  std::vector<std::string> notes;              // what the reader had to assume
};

// What a picture's headers claim past `limits.max_pixels` ("a GIF picture of
// ... pixels; ..."), judged before any pixel is decoded: the size of a CEL,
// PCX, BMP or GIF screen, of a GIF's first image, and of a PNG whose bytes
// could inflate to it. Nothing when the claim is within the limit or the
// headers hold none; load_raster and load_raster_as make this check first.
std::optional<Error> over_limit(std::span<const std::uint8_t> bytes, Kind kind,
                                const Limits& limits);

// Any picture: CEL, PCX (any depth), PNG, GIF, BMP. Fails for other kinds
// ("not a PNG file (nor a GIF, BMP, PCX or CEL picture)"), for damaged
// pictures, and for pictures past the limits.
Result<LoadedRaster> load_raster(std::span<const std::uint8_t> bytes, const Limits& limits);
// The same, read as the picture kind given whatever the bytes begin with
// (for a command that takes only PCX files, say); its decoder says what is
// wrong with bytes of another kind.
Result<LoadedRaster> load_raster_as(std::span<const std::uint8_t> bytes, Kind kind,
                                    const Limits& limits);

// A palette file loaded whole: what load_palette gives, and what a picture
// may be asked to take its colours from.
enum class Precision { kSixBit, kEightBit };
struct LoadedPalette {
  Colours colours;   // the entries as 8-bit triples, as the file gives them, at most 256
  Palette levels{};  // as the kit's 6-bit levels; entries past the file's are black
  std::string form;  // what the file was read as ("a GIMP palette")
  Precision precision = Precision::kEightBit;  // what the file held
  std::vector<std::string> warnings;
  // The words of a GIMP or JASC-PAL palette, written again by encode_palette:
  // one name an entry ("" where it has none; empty when none has one), and
  // GIMP's Name: and Columns: lines.
  std::vector<std::string> names;
  std::optional<std::string> title;
  std::optional<unsigned> columns;
};

struct PictureOptions {
  Limits limits;
  // The colours to take (--palette): the picture's are found in it, at its
  // own precision first (colour_match.h).
  const LoadedPalette* palette = nullptr;
  // Named in the warning of pixels moved: "3 pixels took the nearest colour of ..."
  std::string palette_label = "the palette";
  bool nearest = false;      // a colour the palette lacks takes its nearest entry
  bool opaque_zero = false;  // opaque pixels may take index 0 beside transparent ones
  // Without `palette`: an indexed picture keeps its indices as they are in
  // this palette, and other pictures' colours are looked up in it (how
  // folders and sheets of sprites are read).
  const Palette* fallback = nullptr;
  // Said when a picture has more colours than a palette holds: "more than
  // 256 colours; " and then this.
  std::string colour_limit = "a CEL palette holds at most 256";
  // The picture this one was edited from (--original): its unedited pixels
  // keep its indices. Without `palette`, the edited ones take their colours
  // from the original's palette (or `fallback`'s, when given, matched by
  // colour rather than by index).
  const Original* original = nullptr;
  // How the warnings name the way to give an original, and the threshold.
  std::string original_hint = "--original FILE";
  std::string threshold_hint = "--alpha-threshold N";
  // Pixels of alpha below this are transparent; 1 makes only alpha 0 so.
  unsigned alpha_threshold = 1;
};

struct LoadedPicture {
  Picture picture;
  Kind kind = Kind::kPng;
  PaletteOrigin origin = PaletteOrigin::kOwn;
  std::size_t moved = 0;              // pixels given their nearest colour
  std::vector<std::string> notes;     // what the reader had to assume
  std::vector<std::string> warnings;  // what the colour choices did (pixels moved)
};

// A PCX's 8-bit palette becomes 6-bit levels as the library reads it (each
// level divided by 4), so that a PCX gives the same picture whichever way
// it is read; every other picture's colours take the nearest level.
Result<LoadedPicture> kit_picture(const LoadedRaster& raster, const PictureOptions& options);
// The same, free to take the raster's pixels rather than copy them.
Result<LoadedPicture> kit_picture(LoadedRaster&& raster, const PictureOptions& options);
Result<LoadedPicture> load_picture(std::span<const std::uint8_t> bytes,
                                   const PictureOptions& options);

struct PaletteOptions {
  // A bare 768-byte palette: 6-bit levels unless a byte is above 63 (and a
  // warning when that is a guess), or as told.
  RawLevels levels = RawLevels::kGuess;
  Limits limits;  // for palettes taken from pictures
};

// Any palette form: a bare 768-byte palette of 6-bit or 8-bit levels, a
// GIMP palette, a JASC-PAL palette, a swatch (a PNG of 16 x 16 one-colour
// cells), and the palette of a CEL, PCX, PNG, GIF or BMP picture.
Result<LoadedPalette> load_palette(std::span<const std::uint8_t> bytes,
                                   const PaletteOptions& options);

// The palette of a picture already loaded: an indexed picture's entries
// (a PCX's levels divided by 4, as the library reads them). Fails for a
// picture of colours.
Result<LoadedPalette> palette_of_raster(const LoadedRaster& raster);

// A kit palette (6-bit levels) as a loaded palette of 256 entries.
LoadedPalette palette_of_levels(const Palette& levels, std::string form);

// The kit's 6-bit levels as 8-bit channels (base/colour.h), and a CEL
// picture as a raster of those colours.
Palette channels_of(const Palette& levels);
Raster raster_of(const Picture& picture);

}  // namespace formats
