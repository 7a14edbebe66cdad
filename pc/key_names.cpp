// The table of key names and the US layout of the printable characters.
#include "pc/key_names.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <span>
#include <vector>

#include "pc/key_table.h"
#include "pc/keys.h"

namespace pc {
namespace {

// Turns key names, hexadecimal codes and characters into key values and back, by linear search of
// constant tables. A name is tried against the script names, then the aliases, then the
// enumerators, and only then as a hexadecimal number. The way back uses the script names alone, so
// an alias goes in but never comes out. The hint for an unknown name measures edits against the
// same three tables.
struct Named {
  const char* name;
  Key key;
};

constexpr Named kNames[] = {
#define PC_KEY_NAMED(id, name, code) {name, code},
    PC_KEY_TABLE(PC_KEY_NAMED)
#undef PC_KEY_NAMED
};

// Other names people write for keys; the enumerators' names (keys.h) are
// read as well.
constexpr Key code(KeyCode k) {
  return static_cast<Key>(k);
}

// Several names may share a key, since the lookup runs from name to key only.
constexpr Named kAliases[] = {
    {"escape", code(KeyCode::Esc)},     {"return", code(KeyCode::Enter)},
    {"ctrl", code(KeyCode::LCtrl)},     {"control", code(KeyCode::LCtrl)},
    {"alt", code(KeyCode::LAlt)},       {"shift", code(KeyCode::LShift)},
    {"del", code(KeyCode::Delete)},     {"ins", code(KeyCode::Insert)},
    {"pageup", code(KeyCode::PgUp)},    {"pagedown", code(KeyCode::PgDn)},
    {"pgdown", code(KeyCode::PgDn)},    {"bksp", code(KeyCode::Backspace)},
    {"spacebar", code(KeyCode::Space)}, {"caps", code(KeyCode::CapsLock)},
    {"kpdel", code(KeyCode::KpPeriod)},
};

constexpr Named kEnumerators[] = {
#define PC_KEY_ENUMERATOR_NAME(id, name, code) {#id, code},
    PC_KEY_TABLE(PC_KEY_ENUMERATOR_NAME)
#undef PC_KEY_ENUMERATOR_NAME
};

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_letters(std::string_view a, std::string_view b) {
  // The equal lengths also keep the index inside b in the loop below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Edits (insert, delete, replace a character) from a to b, letters of
// either case the same.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // One row serves for the whole table: row[j] is the distance from the first i characters of a
    // to the first j of b. diagonal keeps the previous row's entry at j - 1, which has already
    // been overwritten.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t replace = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({replace, above + 1, row[j - 1] + 1});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Row by row, what each key types alone and with Shift.
struct Typed {
  char plain, shifted;
  Key key;
};

constexpr Typed kTyped[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', 0x39},
};

}  // namespace

bool key_by_name(std::string_view name, Key& key) {
  for (const auto& table : {std::span<const Named>(kNames), std::span<const Named>(kAliases),
                            std::span<const Named>(kEnumerators)}) {
    for (const Named& n : table) {
      if (same_letters(name, n.name)) {
        key = n.key;
        return true;
      }
    }
  }
  // The length test refuses a bare 0x. The digit 0 was already found as a name.
  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(name.data() + 2, name.data() + name.size(), v, 16);
    // Every character must be used up, so 0x4G fails, as does a number too large for unsigned.
    if (ec != std::errc() || end != name.data() + name.size()) return false;
    // 0xE048 splits into code 48h and prefix E0h and gives 0x148. The prefix is not masked, so
    // extra high digits make it fail the test below.
    const unsigned code = v & 0xFF, prefix = v >> 8;
    if (code == 0 || code >= 0x80 || (prefix != 0 && prefix != kScanPrefixExtended)) return false;
    key = static_cast<Key>(code | (prefix ? kExtendedKey : 0));
    return true;
  }
  return false;
}

std::string key_name(Key key) {
  for (const Named& n : kNames) {
    if (n.key == key) return n.name;
  }
  // The longest form, such as 0xE05B for key 0x15B, takes seven bytes with its terminator.
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%s%02X", (key & kExtendedKey) ? "E0" : "", key & 0x7F);
  return hex;
}

std::string nearest_key_name(std::string_view name) {
  // Further than two edits, or a hexadecimal code, is no slip of the finger.
  constexpr std::size_t kFurthest = 2;
  if (name.size() > 1 && name[0] == '0' && lower(name[1]) == 'x') return {};
  std::size_t best = kFurthest + 1;
  Key found = 0;
  for (const auto& table : {std::span<const Named>(kNames), std::span<const Named>(kAliases),
                            std::span<const Named>(kEnumerators)}) {
    for (const Named& n : table) {
      const std::size_t d = edit_distance(name, n.name);
      // The distance must also be less than the name's own length, or two edits would turn any two
      // letters into "up". With the strict comparison the earliest entry wins a tie. For "escpe",
      // "esc" is two edits away but the alias "escape" only one, and the answer is still "esc".
      if (d < best && d < std::string_view(n.name).size()) {
        best = d;
        found = n.key;
      }
    }
  }
  return best <= kFurthest ? key_name(found) : std::string();
}

bool key_for_char(char c, Key& key, bool& shift) {
  for (const Typed& t : kTyped) {
    if (c == t.plain || c == t.shifted) {
      key = t.key;
      // Space has the same character in both columns, so it never asks for Shift; '!' gives key
      // 0x02 with Shift.
      shift = c != t.plain;
      return true;
    }
  }
  return false;
}

}  // namespace pc
