// Palette files of paint programs and of other tools, in memory: the text
// palettes (GIMP's .gpl and JASC-PAL) and the bare 768-byte palette with
// 6-bit or 8-bit levels. Colours are 8-bit red, green, blue triples, at most
// 256 of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/result.h"

namespace formats {

using Colours = std::vector<std::uint8_t>;  // red, green, blue triples, 8 bits each

inline constexpr unsigned kMostPaletteEntries = 256;

bool looks_like_gpl(std::span<const std::uint8_t> bytes);
bool looks_like_jasc(std::span<const std::uint8_t> bytes);

// A text palette with the words it carries besides its colours.
struct NamedColours {
  Colours colours;
  // One name an entry, "" where the entry has none; empty when none has one.
  std::vector<std::string> names;
  std::optional<std::string> title;  // GIMP's Name: line
  std::optional<unsigned> columns;   // GIMP's Columns: line
  bool any_name() const;
};

// A GIMP palette: "GIMP Palette", optional Name: and Columns: lines and #
// comments, then lines of red green blue and an optional name.
Result<NamedColours> decode_named_gpl(std::span<const std::uint8_t> bytes);
// A JASC-PAL file: "JASC-PAL", "0100", the count, then one "red green blue"
// line an entry, which may go on with an alpha number and a name.
Result<NamedColours> decode_named_jasc(std::span<const std::uint8_t> bytes);
// The colours alone.
Result<Colours> decode_gpl(std::span<const std::uint8_t> bytes);
Result<Colours> decode_jasc(std::span<const std::uint8_t> bytes);

// A palette's own title and columns are written where it has them, `title`
// and 16 columns otherwise; an entry without a name is called "Index k".
std::string encode_named_gpl(const NamedColours& palette, const std::string& title);
// Entries with a name carry it after their levels.
std::string encode_named_jasc(const NamedColours& palette);
std::string encode_gpl(const Colours& colours, const std::string& name);
std::string encode_jasc(const Colours& colours);

// A bare 768-byte palette. With every byte 0-63 it is taken as the kit's
// 6-bit levels unless `force` says otherwise; when no level reaches 63 it
// may as well be a dark 8-bit palette, and `ambiguous` says so.
enum class RawLevels { kGuess, kSix, kEight };
struct RawPalette {
  std::vector<std::uint8_t> levels;  // the 768 bytes as they are
  bool six_bit = false;              // how they are to be taken
  bool ambiguous = false;
};
// Forced to 6 bits, a byte above 63 is refused.
Result<RawPalette> decode_raw(std::span<const std::uint8_t, 768> bytes, RawLevels force);

}  // namespace formats
