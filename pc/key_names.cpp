// The table of key names and the US layout of the printable characters.
#include "pc/key_names.h"

#include <charconv>
#include <cstdio>

namespace pc {
namespace {

// Looks up the PC's keys in two fixed tables, one pairing names with key codes, the other pairing
// characters with the key and Shift state that type them. Names are searched in both directions,
// and a key without one is written as a hexadecimal code that the reading side accepts. The
// searches are linear and take the first match; a failed lookup leaves the caller's outputs
// untouched.
struct Named {
  const char* name;
  Key key;
};

// Codes from 0x11C on are keys sent after an E0h prefix. Their low byte can equal that of a keypad
// key: 0x48 is kp8, 0x148 is up.
constexpr Named kNames[] = {
    {"esc", 0x01},     {"1", 0x02},          {"2", 0x03},       {"3", 0x04},
    {"4", 0x05},       {"5", 0x06},          {"6", 0x07},       {"7", 0x08},
    {"8", 0x09},       {"9", 0x0A},          {"0", 0x0B},       {"-", 0x0C},
    {"=", 0x0D},       {"backspace", 0x0E},  {"tab", 0x0F},     {"q", 0x10},
    {"w", 0x11},       {"e", 0x12},          {"r", 0x13},       {"t", 0x14},
    {"y", 0x15},       {"u", 0x16},          {"i", 0x17},       {"o", 0x18},
    {"p", 0x19},       {"[", 0x1A},          {"]", 0x1B},       {"enter", 0x1C},
    {"lctrl", 0x1D},   {"a", 0x1E},          {"s", 0x1F},       {"d", 0x20},
    {"f", 0x21},       {"g", 0x22},          {"h", 0x23},       {"j", 0x24},
    {"k", 0x25},       {"l", 0x26},          {";", 0x27},       {"'", 0x28},
    {"`", 0x29},       {"lshift", 0x2A},     {"\\", 0x2B},      {"z", 0x2C},
    {"x", 0x2D},       {"c", 0x2E},          {"v", 0x2F},       {"b", 0x30},
    {"n", 0x31},       {"m", 0x32},          {",", 0x33},       {".", 0x34},
    {"/", 0x35},       {"rshift", 0x36},     {"kp*", 0x37},     {"lalt", 0x38},
    {"space", 0x39},   {"capslock", 0x3A},   {"f1", 0x3B},      {"f2", 0x3C},
    {"f3", 0x3D},      {"f4", 0x3E},         {"f5", 0x3F},      {"f6", 0x40},
    {"f7", 0x41},      {"f8", 0x42},         {"f9", 0x43},      {"f10", 0x44},
    {"numlock", 0x45}, {"scrolllock", 0x46}, {"kp7", 0x47},     {"kp8", 0x48},
    {"kp9", 0x49},     {"kp-", 0x4A},        {"kp4", 0x4B},     {"kp5", 0x4C},
    {"kp6", 0x4D},     {"kp+", 0x4E},        {"kp1", 0x4F},     {"kp2", 0x50},
    {"kp3", 0x51},     {"kp0", 0x52},        {"kp.", 0x53},     {"f11", 0x57},
    {"f12", 0x58},     {"kpenter", 0x11C},   {"rctrl", 0x11D},  {"kp/", 0x135},
    {"ralt", 0x138},   {"home", 0x147},      {"up", 0x148},     {"pgup", 0x149},
    {"left", 0x14B},   {"right", 0x14D},     {"end", 0x14F},    {"down", 0x150},
    {"pgdn", 0x151},   {"insert", 0x152},    {"delete", 0x153},
};

// Row by row, what each key types alone and with Shift.
struct Typed {
  char plain, shifted;
  Key key;
};

// Main keyboard keys only, so '*' comes out as Shift with 8, not as the keypad key.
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

// Names match exactly, case included: "a" is a key, "A" is not.
bool key_by_name(std::string_view name, Key& key) {
  for (const Named& n : kNames) {
    if (name == n.name) {
      key = n.key;
      return true;
    }
  }
  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(name.data() + 2, name.data() + name.size(), v, 16);
    if (ec != std::errc() || end != name.data() + name.size()) return false;
    // "0xE048" splits into code 0x48 and prefix 0xE0, the up arrow, while "0x48" has no prefix and
    // is kp8. The table's own form, "0x148", has prefix 1 and is refused. Codes from 0x80 up are
    // refused because bit 7 marks a release in a scan code.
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
  // An extended key 0x5B without a name becomes "0xE05B", which with its terminator takes seven of
  // the eight bytes.
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%s%02X", (key & kExtendedKey) ? "E0" : "", key & 0x7F);
  return hex;
}

bool key_for_char(char c, Key& key, bool& shift) {
  for (const Typed& t : kTyped) {
    if (c == t.plain || c == t.shifted) {
      key = t.key;
      // Comparing with plain makes space, whose two characters are equal, come out without Shift;
      // 'A' differs from 'a' and needs it.
      shift = c != t.plain;
      return true;
    }
  }
  return false;
}

}  // namespace pc
