/*
 * Reads and writes the two text palettes and decides how a bare 768-byte palette is to be taken.
 * Both text readers split the bytes into lines and pass the colour lines to one shared entry
 * parser, which appends to a NamedColours and reports trouble as a message, an empty one meaning
 * success. While reading, the list of names may be shorter than the list of colours; it is evened
 * out at the end. The plain colour functions are thin wrappers over the named ones, so the rules
 * of each format stand in one place.
 */
#include "formats/palette_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/mode13h.h"

namespace formats {
namespace {

constexpr char kGplMagic[] = "GIMP Palette";
constexpr char kJascMagic[] = "JASC-PAL";

bool starts_with(std::span<const std::uint8_t> b, const char* magic) {
  const std::size_t n = std::strlen(magic);
  // The length is tested first, so that memcmp never reads past a short file.
  return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

// Carriage returns are dropped, so files with either line ending read alike. Empty lines inside
// the text are kept, which lets callers derive line numbers from the index; a newline at the very
// end adds no extra line.
std::vector<std::string> text_lines(std::span<const std::uint8_t> b) {
  std::vector<std::string> lines;
  std::string line;
  for (std::uint8_t byte : b) {
    const char c = static_cast<char>(byte);
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Up to `most` whole numbers at the start of a line, and what follows them.
std::vector<long> leading_numbers(const std::string& line, std::size_t most, std::string& rest) {
  // For "255 0 7", a tab and "Red", with most at 3, this gives 255, 0 and 7, and rest is the tab
  // and "Red".
  std::vector<long> numbers;
  std::size_t at = 0;
  while (numbers.size() < most) {
    std::size_t start = at;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    std::size_t end = start;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    // At most six digits are taken, so std::stol cannot overflow. A sign is not a digit and ends
    // the numbers too. As `at` is not moved on, rest keeps the blanks before whatever stopped the
    // reading.
    if (end == start || end - start > 6) break;
    numbers.push_back(std::stol(line.substr(start, end - start)));
    at = end;
  }
  rest = line.substr(std::min(at, line.size()));
  return numbers;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // Text of blanks alone has no first character to cut from, and substr would throw on npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One "red green blue" entry, 0-255 each, and the name after it; an error
// naming line `number` of `palette`. A JASC-PAL entry may have an alpha
// number before its name, which a kit palette has no room for.
std::string take_entry(const std::string& line, std::size_t number, const char* palette,
                       bool alpha_may_follow, NamedColours& out) {
  std::string rest;
  const std::vector<long> v = leading_numbers(line, 3, rest);
  // The third number must end at a blank or at the end of the line, so "12 34 56x" is refused
  // rather than read as 56 and a name.
  if (v.size() != 3 || !(rest.empty() || is_blank(rest[0]))) {
    return "the " + std::string(palette) + "'s line " + std::to_string(number) +
           " is not a colour (red, green and blue, 0-255): \"" + line + "\"";
  }
  // All three levels are checked before one is stored, so a refused line leaves `out` as it was.
  // There is no test for negatives, since leading_numbers reads digits alone.
  for (long c : v) {
    if (c > 255) {
      return "the " + std::string(palette) + "'s line " + std::to_string(number) +
             " has a level of " + std::to_string(c) + "; levels are 0-255";
    }
  }
  // In "255 0 0 128 Glass" the 128 is dropped and the name is "Glass". In "255 0 0 3rd" the digit
  // runs straight into letters, so it is no alpha and the name stays "3rd".
  if (alpha_may_follow) {
    std::string after_alpha;
    if (leading_numbers(rest, 1, after_alpha).size() == 1 &&
        (after_alpha.empty() || is_blank(after_alpha[0]))) {
      rest = after_alpha;
    }
  }
  // Taken before the levels are appended, so this is the index of the entry being added.
  const std::size_t entry = out.colours.size() / 3;
  for (long c : v) out.colours.push_back(static_cast<std::uint8_t>(c));
  const std::string name = trimmed(rest);
  if (!name.empty()) {
    // Growing the list gives earlier entries without a name an empty one: if entry 2 is the first
    // with a name, names becomes "", "" and that name.
    out.names.resize(entry + 1);
    out.names[entry] = name;
  }
  return {};
}

// Names are kept one an entry, or not at all.
void pad_names(NamedColours& p) {
  // Entries after the last named one have no slot yet; this adds them. A list with no names at all
  // stays empty.
  if (!p.names.empty()) p.names.resize(p.colours.size() / 3);
}

// The text after a "Key:" line's key, without the blanks around it.
bool keyed(const std::string& line, const char* key, std::string& value) {
  // The search is held to position 0, so the key must open the line. On a mismatch `value` is left
  // alone.
  if (line.rfind(key, 0) != 0) return false;
  value = trimmed(line.substr(std::strlen(key)));
  return true;
}

std::string name_of(const NamedColours& p, std::size_t entry) {
  // The list may be empty or short, as when a palette is built from colours alone, so the index is
  // checked first.
  return entry < p.names.size() ? p.names[entry] : std::string();
}

}  // namespace

bool NamedColours::any_name() const {
  // A list padded with empty strings has a size but no names, so the contents are looked at rather
  // than the length.
  return std::any_of(names.begin(), names.end(), [](const std::string& n) { return !n.empty(); });
}

bool looks_like_gpl(std::span<const std::uint8_t> b) {
  return starts_with(b, kGplMagic);
}

bool looks_like_jasc(std::span<const std::uint8_t> b) {
  return starts_with(b, kJascMagic);
}

Result<NamedColours> decode_named_gpl(std::span<const std::uint8_t> b) {
  if (!looks_like_gpl(b)) {
    return Error{"not a GIMP palette (it does not begin with \"GIMP Palette\")"};
  }
  const std::vector<std::string> lines = text_lines(b);
  NamedColours p;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::string value;
    // Key lines are recognised wherever they stand, even between colours, and a later one replaces
    // an earlier one.
    if (keyed(line, "Name:", value)) {
      p.title = value;
      continue;
    }
    if (keyed(line, "Columns:", value)) {
      // A count that is not one is passed over, as it always was.
      if (!value.empty() && value.size() <= 6 &&
          value.find_first_not_of("0123456789") == std::string::npos) {
        p.columns = static_cast<unsigned>(std::stoul(value));
      }
      continue;
    }
    // Lines are counted from 1 in messages, hence i + 1.
    const std::string why = take_entry(line, i + 1, "GIMP palette", false, p);
    if (!why.empty()) return Error{why};
  }
  // The format states no count, so the limit is tested once everything is read, and the message
  // can give the full number.
  const std::size_t count = p.colours.size() / 3;
  if (count > kMostPaletteEntries) {
    return Error{"a GIMP palette of more than 256 colours (this one has " + std::to_string(count) +
                 "); the kit's palettes hold 256"};
  }
  pad_names(p);
  return p;
}

Result<NamedColours> decode_named_jasc(std::span<const std::uint8_t> b) {
  if (!looks_like_jasc(b)) {
    return Error{"not a JASC-PAL palette (it does not begin with \"JASC-PAL\")"};
  }
  const std::vector<std::string> lines = text_lines(b);
  // The magic, the version and the count must be there before lines[2] is read; the version line
  // itself is not compared with anything.
  if (lines.size() < 3) return Error{"the JASC-PAL palette is cut off before its count"};
  std::string rest;
  const std::vector<long> count = leading_numbers(lines[2], 1, rest);
  // Only blanks may follow the count, so "16 colours" is refused.
  if (count.size() != 1 || rest.find_first_not_of(" \t") != std::string::npos) {
    return Error{"the JASC-PAL palette's line 3 is not a count of colours: \"" + lines[2] + "\""};
  }
  if (count[0] > long{kMostPaletteEntries}) {
    return Error{"a JASC-PAL palette of " + std::to_string(count[0]) +
                 " colours; the kit's palettes hold 256"};
  }
  // Three lines come before the entries, so a count of 16 needs at least 19 lines. Lines beyond
  // the count are not read.
  if (lines.size() < 3 + static_cast<std::size_t>(count[0])) {
    return Error{"the JASC-PAL palette is cut off: it counts " + std::to_string(count[0]) +
                 " colours and holds " + std::to_string(lines.size() - 3)};
  }
  NamedColours p;
  for (long i = 0; i < count[0]; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(3 + i)];
    const std::string why =
        take_entry(line, static_cast<std::size_t>(4 + i), "JASC-PAL palette", true, p);
    if (!why.empty()) return Error{why};
  }
  pad_names(p);
  return p;
}

Result<Colours> decode_gpl(std::span<const std::uint8_t> b) {
  Result<NamedColours> p = decode_named_gpl(b);
  if (!p) return Error{p.message()};
  return std::move(p).value().colours;
}

Result<Colours> decode_jasc(std::span<const std::uint8_t> b) {
  Result<NamedColours> p = decode_named_jasc(b);
  if (!p) return Error{p.message()};
  return std::move(p).value().colours;
}

std::string encode_named_gpl(const NamedColours& p, const std::string& title) {
  std::string out = std::string(kGplMagic) + "\nName: " + p.title.value_or(title) +
                    "\nColumns: " + std::to_string(p.columns.value_or(16)) + "\n#\n";
  // The longest text is three levels of three digits, two spaces and a tab: 12 characters and the
  // terminator.
  char levels[16];
  // The bound stops before an incomplete triple at the end, so k + 1 and k + 2 stay in range.
  for (std::size_t k = 0; k + 2 < p.colours.size(); k += 3) {
    std::snprintf(levels, sizeof levels, "%3u %3u %3u\t", unsigned{p.colours[k]},
                  unsigned{p.colours[k + 1]}, unsigned{p.colours[k + 2]});
    const std::string name = name_of(p, k / 3);
    out += levels;
    out += name.empty() ? "Index " + std::to_string(k / 3) : name;
    out += '\n';
  }
  return out;
}

std::string encode_named_jasc(const NamedColours& p) {
  // The count is of whole triples, the same ones the loop below writes, so the two agree even if
  // stray bytes end the colours.
  std::string out =
      std::string(kJascMagic) + "\r\n0100\r\n" + std::to_string(p.colours.size() / 3) + "\r\n";
  char levels[16];
  for (std::size_t k = 0; k + 2 < p.colours.size(); k += 3) {
    std::snprintf(levels, sizeof levels, "%u %u %u", unsigned{p.colours[k]},
                  unsigned{p.colours[k + 1]}, unsigned{p.colours[k + 2]});
    out += levels;
    const std::string name = name_of(p, k / 3);
    if (!name.empty()) {
      // A name that begins with a digit would be read back as the alpha, so
      // such a name follows an alpha of its own: fully opaque.
      out += name[0] >= '0' && name[0] <= '9' ? " 255 " : " ";
      out += name;
    }
    out += "\r\n";
  }
  return out;
}

std::string encode_gpl(const Colours& colours, const std::string& name) {
  NamedColours p;
  p.colours = colours;
  // With no title set, `name` becomes the Name: line, and the entries are called by their index.
  return encode_named_gpl(p, name);
}

std::string encode_jasc(const Colours& colours) {
  NamedColours p;
  p.colours = colours;
  return encode_named_jasc(p);
}

Result<RawPalette> decode_raw(std::span<const std::uint8_t, 768> bytes, RawLevels force) {
  const std::uint8_t* b = bytes.data();
  RawPalette p;
  const bool all_six_bit = std::all_of(b, b + 768, [](std::uint8_t v) { return v <= 63; });
  // A 6-bit palette that reaches full brightness is what the kit and its
  // games write; an 8-bit one whose brightest level is exactly 63 would be
  // a quarter-bright picture. Only a palette that stops short of 63 is
  // worth a word.
  const bool reaches_full = std::find(b, b + 768, base::kHighestLevel) != b + 768;
  // With a brightest level of 40 a guess gives 6-bit and ambiguous; with 63 it gives 6-bit without
  // doubt; with 200 it gives 8-bit. A forced reading is never ambiguous.
  p.ambiguous = all_six_bit && !reaches_full && force == RawLevels::kGuess;
  p.six_bit = force == RawLevels::kGuess ? all_six_bit : force == RawLevels::kSix;
  // Only kSix can get here, since a guess chooses 6 bits only when all the bytes fit.
  if (p.six_bit && !all_six_bit) {
    // The first byte too high is named by its entry: byte 10 belongs to entry 3.
    const std::size_t at = static_cast<std::size_t>(
        std::find_if(b, b + 768, [](std::uint8_t v) { return v > 63; }) - b);
    return Error{"entry " + std::to_string(at / 3) + " has a level of " + std::to_string(b[at]) +
                 "; 6-bit levels are 0-63"};
  }
  // The levels are not scaled, so the caller must consult six_bit before using them as colours.
  p.levels.assign(b, b + 768);
  return p;
}

}  // namespace formats
