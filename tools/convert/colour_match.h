// Pictures of any format turned into the kit's colour indices: with the
// colours of the picture's own palette, or those of a palette the game
// already uses. Colour 0 is the kit's transparent colour, so transparent
// pixels become index 0 and opaque ones are kept off it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/raster.h"
#include "tools/convert/picture.h"

namespace celconv {

struct MatchRules {
  // The palette the pixels must take their colours from; null to make the
  // picture's own (its indexed palette, or one of its colours).
  const Palette* target = nullptr;
  // With a target: indexed pixels keep their indices as they are, whatever
  // colour the target shows there (how folders of sprites were read before
  // a palette could be asked for).
  bool trust_indices = false;
  // A colour the target lacks takes its nearest entry instead of failing.
  bool nearest = false;
  // Opaque pixels may take index 0 in a picture that has transparent ones.
  bool opaque_zero = false;
};

struct Matched {
  Picture picture;
  std::size_t moved = 0;  // pixels given their nearest colour
};

// A pixel is transparent when its alpha is 0 (an alpha channel, or a
// transparent palette entry); every other pixel counts as opaque. `name`
// and `limit` go into the Failure: `limit` says what holds at most 256
// colours.
Matched match_colours(const formats::Raster& raster, const std::string& name,
                      const MatchRules& rules, const std::string& limit);

// A picture of colours (no transparency) given a palette of exactly its
// colours, 8 bits each, in increasing red, green, blue order: what a
// picture written with an 8-bit palette can keep. At most 256 colours.
struct ExactColours {
  std::vector<std::uint8_t> pixels;
  Palette levels8{};
};
ExactColours exact_colours(const formats::Raster& raster, const std::string& name,
                           const std::string& limit);

// The distance --nearest minimises between two colours of 6-bit levels:
// 2 dr^2 + 4 dg^2 + 3 db^2, green weighing most as the eye sees it.
unsigned colour_distance(const std::uint8_t* a, const std::uint8_t* b);

}  // namespace celconv
