// Pictures of any format turned into the kit's colour indices: with the
// colours of the picture's own palette, or those of a palette the game
// already uses. Colour 0 is the kit's transparent colour, so transparent
// pixels become index 0 and opaque ones are kept off it.
//
// A target palette is matched at its own precision: a palette that came
// with 8-bit colours (a GIMP or JASC-PAL file, a PCX's or PNG's palette)
// finds a pixel's 8-bit colour among them first, so a picture painted in
// exactly those colours matches whatever level rule brought the palette to
// 6 bits; only then are the 6-bit levels compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/picture.h"
#include "formats/raster.h"
#include "formats/result.h"

namespace formats {

// How the 8-bit entries of an indexed picture's own palette become 6-bit
// levels: the nearest level ((63 c + 127) / 255, base/colour.h), or the top
// six bits (c / 4), which is how the library reads a PCX's palette.
enum class LevelRule { kNearest, kQuarter };

// The picture an edited one came from: where a pixel still shows the
// original's colour at its place, it keeps the original's index, so that an
// editor's reordered or packed palette, or a palette holding one colour
// twice, cannot move the pixels nobody touched.
struct Original {
  unsigned width = 0, height = 0;
  std::span<const std::uint8_t> pixels;  // its indices, row-major
  // Its entries as the 8-bit channels the kit writes them (base/colour.h):
  // what an unedited pixel of a picture the kit wrote shows.
  Palette colours8{};
  // Nonzero where the original has a pixel; empty when it has one everywhere
  // within its width and height (a sheet's cells may be smaller than the grid).
  std::span<const std::uint8_t> present;
};

struct MatchRules {
  // The palette the pixels must take their colours from (6-bit levels);
  // null to make the picture's own (its indexed palette, or one of its
  // colours).
  const Palette* target = nullptr;
  // The target's entries as 8-bit colours, when it came with them (at most
  // 256 triples; entries past them are compared by level alone).
  std::span<const std::uint8_t> target_colours;
  // With a target: indexed pixels keep their indices as they are, whatever
  // colour the target shows there (how folders of sprites were read before
  // a palette could be asked for).
  bool trust_indices = false;
  // A colour the target lacks takes its nearest entry instead of failing.
  bool nearest = false;
  // Opaque pixels may take index 0 in a picture that has transparent ones.
  bool opaque_zero = false;
  // Without a target: how an indexed picture's palette is brought to 6 bits.
  LevelRule levels = LevelRule::kNearest;
  // With a target: the picture this one was edited from, or none.
  const Original* original = nullptr;
  // A pixel whose alpha is below this is transparent (1: only alpha 0).
  unsigned alpha_threshold = 1;
};

// A colour the target holds in several entries, and the one its pixels took
// by the first-entry rule.
struct Choice {
  std::uint32_t colour = 0;           // red << 16 | green << 8 | blue, 8 bits each
  std::vector<std::uint8_t> entries;  // every entry that shows it
  std::uint8_t took = 0;
  std::size_t pixels = 0;
};

struct Matched {
  Picture picture;
  std::size_t moved = 0;        // pixels given their nearest colour
  std::size_t made_opaque = 0;  // partly transparent pixels (0 < alpha < 255) made opaque
  int exchanged = -1;           // the transparent entry swapped with entry 0, or -1
  std::vector<Choice> choices;  // by colour: where duplicates made a choice
};

// A pixel is transparent when its alpha is below rules.alpha_threshold (an
// alpha channel, or a transparent palette entry); every other pixel counts
// as opaque. Without a target, an indexed picture whose transparent entry is
// not 0 has that entry exchanged with entry 0, pixels and palette, unless
// opaque pixels may keep index 0; a picture of colours gets a palette of
// its 8-bit colours, or, when they are more than 256, of its distinct 6-bit
// levels (what a CEL holds). `limit` goes into the message: it says what
// holds at most 256 colours.
Result<Matched> match_colours(const Raster& raster, const MatchRules& rules,
                              std::string_view limit);
// The same, free to take the raster's pixels for the picture's when they
// stay as they are (an indexed picture keeping its own palette).
Result<Matched> match_colours(Raster&& raster, const MatchRules& rules, std::string_view limit);

// A picture of colours (no transparency) given a palette of exactly its
// colours, 8 bits each, in increasing red, green, blue order: what a
// picture written with an 8-bit palette can keep. Past 256 colours, its
// distinct 6-bit levels as the kit writes them, at most 256.
struct ExactColours {
  std::vector<std::uint8_t> pixels;
  Palette levels8{};
};
Result<ExactColours> exact_colours(const Raster& raster, std::string_view limit);

// The distance --nearest minimises between two colours of 6-bit levels:
// 2 dr^2 + 4 dg^2 + 3 db^2, green weighing most as the eye sees it.
unsigned colour_distance(const std::uint8_t* a, const std::uint8_t* b);

}  // namespace formats
