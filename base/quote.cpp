/*
 * Turns a file name into a single shell word fit to print in a message. A first pass over the
 * bytes picks one of three forms: the name unchanged, the whole name in single quotes, or a chain
 * of quoted pieces that a second pass builds. Both passes measure characters above ASCII with the
 * same helper, so they agree on which bytes need an escape.
 */
#include "base/quote.h"

#include <cstdio>
#include <string_view>

namespace base {
namespace {

bool plain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("%+,-./:=@_^").find(static_cast<char>(c)) != std::string_view::npos;
}

// Length of the UTF-8 character at s[i] that is safe to show (not a C1
// control), or 0 when the bytes there are not one.
std::size_t printable_utf8(const std::string& s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  // The shift leaves the payload bits of the lead byte. For C3 A9, n is 2, the mask 0x1F leaves 3,
  // and 3 << 6 | 0x29 gives U+00E9.
  unsigned long cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b(k) & 0x3F);
  }
  // Two-byte forms need no test: a lead of C2 or more already gives at least 0x80.
  const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < 0xA0) return 0;
  return n;
}

std::string escaped(unsigned char c) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default: {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      return octal;
    }
  }
}

}  // namespace

std::string quote(const std::string& name) {
  if (name.empty()) return "''";
  bool all_plain = true;
  bool needs_escape = false;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      all_plain = all_plain && plain(c);
      needs_escape = needs_escape || c < 0x20 || c == 0x7F;
      ++i;
    } else if (const std::size_t n = printable_utf8(name, i)) {
      i += n;
    } else {
      all_plain = false;
      needs_escape = true;
      ++i;
    }
  }
  if (all_plain) return name;
  if (!needs_escape && name.find('\'') == std::string::npos) return "'" + name + "'";

  // Runs of showable characters in single quotes; each quote character and
  // each byte to escape on its own.
  std::string out;
  std::string run;
  auto flush = [&] {
    if (!run.empty()) out += "'" + run + "'";
    run.clear();
  };
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    std::size_t n = 1;
    bool showable = c >= 0x20 && c < 0x7F;
    if (c >= 0x80) {
      n = printable_utf8(name, i);
      showable = n > 0;
      // A rejected byte is escaped alone, and the scan resumes at the next one.
      if (n == 0) n = 1;
    }
    // Single quotes cannot hold a single quote, so it goes in double quotes: it's becomes
    // 'it'"'"'s'.
    if (c == '\'') {
      flush();
      out += "\"'\"";
    } else if (showable) {
      run.append(name, i, n);
    } else {
      flush();
      out += "$'" + escaped(c) + "'";
    }
    i += n;
  }
  flush();
  return out;
}

}  // namespace base
