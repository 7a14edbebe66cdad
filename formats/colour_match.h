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
};

struct Matched {
  Picture picture;
  std::size_t moved = 0;  // pixels given their nearest colour
};

// A pixel is transparent when its alpha is 0 (an alpha channel, or a
// transparent palette entry); every other pixel counts as opaque. `limit`
// goes into the message: it says what holds at most 256 colours.
Result<Matched> match_colours(const Raster& raster, const MatchRules& rules,
                              std::string_view limit);
// The same, free to take the raster's pixels for the picture's when they
// stay as they are (an indexed picture keeping its own palette).
Result<Matched> match_colours(Raster&& raster, const MatchRules& rules, std::string_view limit);

// A picture of colours (no transparency) given a palette of exactly its
// colours, 8 bits each, in increasing red, green, blue order: what a
// picture written with an 8-bit palette can keep. At most 256 colours.
struct ExactColours {
  std::vector<std::uint8_t> pixels;
  Palette levels8{};
};
Result<ExactColours> exact_colours(const Raster& raster, std::string_view limit);

// The distance --nearest minimises between two colours of 6-bit levels:
// 2 dr^2 + 4 dg^2 + 3 db^2, green weighing most as the eye sees it.
unsigned colour_distance(const std::uint8_t* a, const std::uint8_t* b);

}  // namespace formats
