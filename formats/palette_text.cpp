/*
 * Turns palette text into flat 8-bit triples and back, and settles whether a bare 768-byte palette
 * is to be taken as 6-bit or 8-bit. Both text decoders test the magic, split the bytes into lines
 * and pass their colour lines to take_entry, which appends to the colours or returns a message.
 * The first message ends the decoding, so no partial palette gets out. The raw decoder shares none
 * of this and leaves the levels unscaled.
 */
#include "formats/palette_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "base/mode13h.h"

namespace formats {
namespace {

constexpr char kGplMagic[] = "GIMP Palette";
constexpr char kJascMagic[] = "JASC-PAL";

bool starts_with(std::span<const std::uint8_t> b, const char* magic) {
  const std::size_t n = std::strlen(magic);
  return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

// Carriage returns are dropped wherever they stand, so CRLF and LF files give the same lines.
// Blank lines are kept, which makes index i line i + 1 of the file in messages.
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
  std::vector<long> numbers;
  std::size_t at = 0;
  while (numbers.size() < most) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    // A seventh digit ends the scan before std::stol could overflow. The digits stay in `rest`,
    // and the caller sees too few numbers.
    if (end == at || end - at > 6) break;
    numbers.push_back(std::stol(line.substr(at, end - at)));
    at = end;
  }
  rest = line.substr(std::min(at, line.size()));
  return numbers;
}

// One "red green blue" entry, 0-255 each; an error naming line `number`.
std::string take_entry(const std::string& line, std::size_t number, bool name_may_follow,
                       Colours& out) {
  std::string rest;
  const std::vector<long> v = leading_numbers(line, 3, rest);
  // After three numbers `rest` starts right where the third ends: "255 0 0 Red" leaves " Red" and
  // passes, "255 0 0x" does not. Where no name may follow, blanks and digits still may, which lets
  // a fourth number through unread.
  const bool rest_ok = name_may_follow
                           ? rest.empty() || rest[0] == ' ' || rest[0] == '\t'
                           : rest.find_first_not_of(" \t0123456789") == std::string::npos;
  if (v.size() != 3 || !rest_ok) {
    return "line " + std::to_string(number) + " is not a colour (red, green and blue, 0-255): \"" +
           line + "\"";
  }
  for (long c : v) {
    if (c > 255) {
      return "line " + std::to_string(number) + " has a level of " + std::to_string(c) +
             "; levels are 0-255";
    }
  }
  // Tested before anything is appended, as the levels are, so a refused line leaves `out` as it
  // was.
  if (out.size() / 3 == kMostPaletteEntries) {
    return "more than 256 colours; a kit palette holds 256";
  }
  for (long c : v) out.push_back(static_cast<std::uint8_t>(c));
  return {};
}

}  // namespace

bool looks_like_gpl(std::span<const std::uint8_t> b) {
  return starts_with(b, kGplMagic);
}

bool looks_like_jasc(std::span<const std::uint8_t> b) {
  return starts_with(b, kJascMagic);
}

Result<Colours> decode_gpl(std::span<const std::uint8_t> b) {
  if (!looks_like_gpl(b)) {
    return Error{"not a GIMP palette (it does not begin with \"GIMP Palette\")"};
  }
  const std::vector<std::string> lines = text_lines(b);
  Colours colours;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    // Matched at the very start of a line only; an indented "Name:" is taken for a colour and
    // refused.
    if (line.rfind("Name:", 0) == 0 || line.rfind("Columns:", 0) == 0) continue;
    const std::string why = take_entry(line, i + 1, true, colours);
    if (!why.empty()) return Error{"GIMP palette " + why};
  }
  return colours;
}

Result<Colours> decode_jasc(std::span<const std::uint8_t> b) {
  if (!looks_like_jasc(b)) {
    return Error{"not a JASC-PAL palette (it does not begin with \"JASC-PAL\")"};
  }
  const std::vector<std::string> lines = text_lines(b);
  // Index 0 is the magic, index 1 is passed over unread, index 2 is the count.
  if (lines.size() < 3) return Error{"JASC-PAL palette cut off before its count"};
  std::string rest;
  const std::vector<long> count = leading_numbers(lines[2], 1, rest);
  if (count.size() != 1 || rest.find_first_not_of(" \t") != std::string::npos) {
    return Error{"JASC-PAL line 3 is not a count of colours: \"" + lines[2] + "\""};
  }
  if (count[0] > long{kMostPaletteEntries}) {
    return Error{"JASC-PAL palette of " + std::to_string(count[0]) +
                 " colours; a kit palette holds 256"};
  }
  // The count has no sign to lose in the cast, since leading_numbers takes digits alone. Lines
  // beyond the counted ones are ignored.
  if (lines.size() < 3 + static_cast<std::size_t>(count[0])) {
    return Error{"JASC-PAL palette cut off: it counts " + std::to_string(count[0]) +
                 " colours and holds " + std::to_string(lines.size() - 3)};
  }
  Colours colours;
  for (long i = 0; i < count[0]; ++i) {
    // Some programs add a fourth number, the alpha, which a kit palette has no room for.
    std::string line = lines[static_cast<std::size_t>(3 + i)];
    const std::string why = take_entry(line, static_cast<std::size_t>(4 + i), false, colours);
    if (!why.empty()) return Error{"JASC-PAL " + why};
  }
  return colours;
}

std::string encode_gpl(const Colours& colours, const std::string& name) {
  std::string out = std::string(kGplMagic) + "\nName: " + name + "\nColumns: 16\n#\n";
  char line[48];
  // Stops before an incomplete triple: 7 bytes give entries 0 and 1, and an empty list gives the
  // heading alone. encode_jasc loops alike, which agrees with its count of 7 / 3 = 2.
  for (std::size_t k = 0; k + 2 < colours.size(); k += 3) {
    std::snprintf(line, sizeof line, "%3u %3u %3u\tIndex %zu\n", unsigned{colours[k]},
                  unsigned{colours[k + 1]}, unsigned{colours[k + 2]}, k / 3);
    out += line;
  }
  return out;
}

std::string encode_jasc(const Colours& colours) {
  std::string out =
      std::string(kJascMagic) + "\r\n0100\r\n" + std::to_string(colours.size() / 3) + "\r\n";
  char line[24];
  for (std::size_t k = 0; k + 2 < colours.size(); k += 3) {
    std::snprintf(line, sizeof line, "%u %u %u\r\n", unsigned{colours[k]}, unsigned{colours[k + 1]},
                  unsigned{colours[k + 2]});
    out += line;
  }
  return out;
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
  // Under kGuess, a highest level of 40 gives 6-bit and ambiguous, 63 gives 6-bit and certain, 200
  // gives 8-bit. A forced choice is never ambiguous.
  p.ambiguous = all_six_bit && !reaches_full && force == RawLevels::kGuess;
  p.six_bit = force == RawLevels::kGuess ? all_six_bit : force == RawLevels::kSix;
  // Only kSix can get here, as a guess of 6 bits already means that every byte fits. The search
  // below therefore finds a byte, and b[at] stays inside the 768.
  if (p.six_bit && !all_six_bit) {
    const std::size_t at = static_cast<std::size_t>(
        std::find_if(b, b + 768, [](std::uint8_t v) { return v > 63; }) - b);
    return Error{"entry " + std::to_string(at / 3) + " has a level of " + std::to_string(b[at]) +
                 "; 6-bit levels are 0-63"};
  }
  p.levels.assign(b, b + 768);
  return p;
}

}  // namespace formats
