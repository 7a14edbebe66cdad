/*
 * Holds the table that both the command line and the help are read from, each row pairing an
 * option's name with a function that reads the value's text and records it in Settings. A caller
 * finds a row by name, tests it against the Takes bits of its command, then calls the row's `set`,
 * which answers false for text it refuses. The functions share nothing but the Settings handed to
 * them, and a `set` called again replaces what the earlier call recorded. The help walks the same
 * rows in the order they stand here.
 */
#include "tools/convert/options.h"

#include <algorithm>
#include <string>

#include "tools/convert/sheets.h"

namespace celconv {

namespace {

// A whole number from `low` to `high`, or nothing.
std::optional<unsigned long> number_in(const std::string& text, unsigned long low,
                                       unsigned long high) {
  // Both tests keep std::stoul from throwing or being lenient. Nine digits make at most 999999999,
  // which fits even a 32-bit unsigned long, and the digit test stops text stoul would take, such
  // as "+5", " 5" or "5x". Length counts leading zeros, so "0000000016" is refused though its
  // value is 16.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const unsigned long v = std::stoul(text);
  // Both ends are allowed: with 1 to 16, "1" and "16" pass while "0" and "17" give nothing.
  if (v < low || v > high) return std::nullopt;
  return v;
}

// The counterpart of number_in for values that may need 64 bits. It sets no range of its own, so
// zero comes back as a value and the caller must judge it.
std::optional<std::uint64_t> whole_number(const std::string& text) {
  // Nineteen digits make at most 9999999999999999999, below the 64-bit maximum of
  // 18446744073709551615, so the sum below cannot wrap. Twenty digits are refused even where the
  // number would fit.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Takes one digit at a time from the left: "120" goes 1, 12, 120.
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

// The lambdas must capture nothing, since `set` is a plain function pointer; whatever they record
// has to go through the Settings they are given. Initialisers must also keep the order in which
// Option declares its members. A row without `taken_by` is taken by every command, and one without
// `value` is a flag.
const Option kOptions[] = {
    {.name = "--palette",
     .value = "FILE",
     .taken_by = kPaletteOption,
     .set =
         [](Settings& s, const std::string& v) {
           // Just the file's name is stored; `set` neither opens nor checks the file, so a bad
           // name cannot be refused here.
           s.palette = v;
           return true;
         },
     .help = "the game's palette, in any palette form: pictures made into\n"
             "kit files take its colours (an index that shows the right\n"
             "colour is kept, others are matched by colour); sprite sets\n"
             "are shown in it (default: the standard palette of mode 13h)"},
    {.name = "--nearest",
     .taken_by = kMatching,
     .set =
         [](Settings& s, const std::string&) {
           s.nearest = true;
           return true;
         },
     .help = "a colour the palette lacks takes its nearest entry\n"
             "(distance 2 dr^2 + 4 dg^2 + 3 db^2 in 6-bit levels)"},
    {.name = "--opaque-zero",
     .taken_by = kMatching,
     .set =
         [](Settings& s, const std::string&) {
           s.opaque_zero = true;
           return true;
         },
     .help = "opaque pixels may take index 0 in a picture that also has\n"
             "transparent ones (which always become index 0)"},
    {.name = "--transparent",
     .taken_by = kTransparency,
     .set =
         [](Settings& s, const std::string&) {
           s.look.transparent = true;
           return true;
         },
     .help = "index 0 is transparent in the PNG or GIF written"},
    {.name = "--scale",
     .value = "N",
     .taken_by = kPreview,
     .set =
         [](Settings& s, const std::string& v) {
           const auto n = number_in(v, 1, 16);
           // Stored only when in range, so a refused value leaves the earlier scale as it was.
           if (n) s.look.scale = static_cast<unsigned>(*n);
           return n.has_value();
         },
     .refusal = "takes a whole number from 1 to 16",
     .help = "cel-to-png, pcx-to-png: each pixel N x N (1-16)"},
    {.name = "--aspect",
     .taken_by = kPreview,
     .set =
         [](Settings& s, const std::string&) {
           s.look.aspect = true;
           return true;
         },
     .help = "... and rows 6/5 as tall, as a 4:3 monitor shows mode 13h"},
    {.name = "--grid",
     .value = "WxH",
     .taken_by = kGrid,
     .set = [](Settings& s,
               const std::string& v) { return parse_grid(v, s.grid_width, s.grid_height); },
     .refusal = "takes a cell size as WxH, such as 16x16",
     .help = "sheet-to-rsd: the cell size; --count N keeps the first N"},
    {.name = "--count",
     .value = "N",
     .taken_by = kGrid,
     .set =
         [](Settings& s, const std::string& v) {
           // Starting at 1 keeps 0, the default in Settings, as a value the option itself can
           // never record. --columns does the same.
           const auto n = number_in(v, 1, 32767);
           if (n) s.count = *n;
           return n.has_value();
         },
     .refusal = "takes a whole number from 1 to 32767"},
    {.name = "--columns",
     .value = "N",
     .taken_by = kColumns,
     .set =
         [](Settings& s, const std::string& v) {
           const auto n = number_in(v, 1, 65535);
           if (n) s.columns = static_cast<unsigned>(*n);
           return n.has_value();
         },
     .refusal = "takes a whole number from 1 to 65535",
     .help = "rsd-to-sheet: cells to a row (default: up to 16)"},
    {.name = "--form",
     .value = "F",
     .taken_by = kForm,
     .set =
         [](Settings& s, const std::string& v) {
           // Unlike the numeric options, this assigns before it checks: an unknown name empties
           // s.form and then answers false.
           s.form = palette_form(v);
           return s.form.has_value();
         },
     .refusal = "takes kit, 8bit, gpl, jasc or swatch",
     .help = "palette written as kit (6-bit PAL), 8bit, gpl, jasc or\n"
             "swatch (default: by OUT's ending, .gpl, .png, else kit)"},
    {.name = "--levels",
     .value = "6|8",
     .taken_by = kPaletteOption | kLevels,
     .set =
         [](Settings& s, const std::string& v) {
           // Compares the text itself, so "06" or "8 " is refused. The line after can then treat
           // whatever is not "6" as 8.
           if (v != "6" && v != "8") return false;
           s.levels = v == "6" ? formats::RawLevels::kSix : formats::RawLevels::kEight;
           return true;
         },
     .refusal = "takes 6 or 8",
     .help = "how to read a bare 768-byte palette (default: 6 unless a\n"
             "level is above 63, said when it is a guess)"},
    {.name = "--max-pixels",
     .value = "N",
     .set =
         [](Settings& s, const std::string& v) {
           const std::optional<std::uint64_t> n = whole_number(v);
           // whole_number lets 0 through, so it is caught here. `n` must be tested before it is
           // dereferenced, because it is empty for text that is not a number.
           if (n && *n != 0) s.max_pixels = *n;
           return n && *n != 0;
         },
     .needs = "needs a number",
     .refusal = "needs a number above 0",
     .help = "the most pixels a picture read may hold, or a sprite set\n"
             "in all (default 178956970): larger ones are refused\n"
             "before their memory is taken"},
    {.name = "--frames",
     .value = "FILE",
     .taken_by = kFrames,
     .set =
         [](Settings& s, const std::string& v) {
           s.frames = v;
           return true;
         },
     .help = "rsd-to-sheet: where the frame list goes (default:\n"
             "OUT.png.frames, beside the sheet); sheet-to-rsd: each\n"
             "sprite cut at the place and size the list gives,\n"
             "instead of --grid"},
    {.name = "--trim",
     .taken_by = kTrim,
     .set =
         [](Settings& s, const std::string&) {
           s.trim = true;
           return true;
         },
     .help = "sheet-to-rsd: each sprite cut to the smallest rectangle\n"
             "holding its non-zero pixels (a cell of index 0 alone\n"
             "becomes a 0 x 0 sprite, keeping its number)"},
    {.name = "--original",
     .value = "FILE",
     .taken_by = kOriginal,
     .set =
         [](Settings& s, const std::string& v) {
           s.original = v;
           return true;
         },
     .help = "the CEL, RSD set or picture the kit wrote that the input\n"
             "was edited from: a pixel still of the original's colour at\n"
             "its place keeps the original's index (an RSD's sprite k\n"
             "stands for picture k or cell k); the others are matched by\n"
             "colour, in the original's palette unless --palette is given"},
    {.name = "--alpha-threshold",
     .value = "N",
     .taken_by = kMatching,
     .set =
         [](Settings& s, const std::string& v) {
           // Zero is allowed here, unlike in --scale: no alpha is below 0, so it makes no pixel
           // transparent by its alpha.
           const auto n = number_in(v, 0, 255);
           if (n) s.alpha_threshold = static_cast<unsigned>(*n);
           return n.has_value();
         },
     .refusal = "takes a whole number from 0 to 255",
     .help = "pixels of alpha below N are transparent (default 1: only\n"
             "alpha 0); partly transparent ones made opaque are counted"},
    {.name = "--delay",
     .value = "MS",
     .taken_by = kDelay,
     .set =
         [](Settings& s, const std::string& v) {
           // The top value is 65535 hundredths of a second, the most that a GIF's 16-bit delay
           // field holds. Zero is a real choice, told apart from no --delay at all because
           // delay_ms is optional.
           const auto n = number_in(v, 0, 655350);
           if (n) s.delay_ms = static_cast<unsigned>(*n);
           return n.has_value();
         },
     .refusal = "takes a whole number of milliseconds from 0 to 655350",
     .help = "rsd-to-gif: each frame shown MS milliseconds (default: as\n"
             "IN.rsd.delays says, else 100)"},
};

// Where each option's help begins on its first line and on the others.
constexpr std::size_t kHelpColumn = 19;

}  // namespace

std::span<const Option> options() {
  return kOptions;
}

// The whole name must match, dashes included: neither "--scal" nor "--scale=2" finds --scale. The
// pointer returned is into the static table, so it stays good for the rest of the run and nobody
// frees it.
const Option* find_option(std::string_view name) {
  for (const Option& o : kOptions) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

// One shared bit is enough. --levels has kPaletteOption | kLevels, 1 + 128 = 129, so a command
// with either bit takes it, while one with kMatching alone does not, as 129 & 2 is 0. The test for
// 0 has to stand apart, since 0 shares no bit with anything.
bool takes_option(const Option& option, unsigned takes) {
  return option.taken_by == 0 || (option.taken_by & takes) != 0;
}

std::string options_help() {
  std::string text;
  for (const Option& o : kOptions) {
    // --count has no lines of its own, being told of under --grid. Without this test the loop
    // below would read through a null pointer.
    if (o.help == nullptr) continue;
    std::string line = std::string("  ") + o.name;
    if (o.value != nullptr) line += std::string(" ") + o.value;
    // Pads to column 19, but leaves at least one space after a long name. "  --scale N" is 11
    // characters and grows to 19; "  --alpha-threshold N" is 21 and grows to 22, so its first line
    // of help starts three columns further right than the lines under it.
    line.resize(std::max(kHelpColumn, line.size() + 1), ' ');
    for (const char* c = o.help; *c; ++c) {
      line += *c;
      // Indents after each newline so that the continuation lines up. The help texts end without a
      // newline, which the line after the loop adds; a trailing one would leave a line of spaces.
      if (*c == '\n') line.append(kHelpColumn, ' ');
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace celconv
