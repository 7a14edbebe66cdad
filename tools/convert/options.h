// celconv's options as one table: each option's name, its value, the
// commands that take it, how its value is read and its lines in the help.
// The command line and the help are both read off it, so an option cannot
// be taken by one and told of differently by the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/palette_text.h"
#include "tools/convert/input_file.h"
#include "tools/convert/palette_files.h"
#include "tools/convert/pictures.h"

namespace celconv {

// What a command accepts besides its operands; each command's set of these
// says which options it takes.
enum Takes : unsigned {
  kPaletteOption = 1,  // --palette, --levels
  kMatching = 2,       // --nearest, --opaque-zero
  kTransparency = 4,   // --transparent
  kPreview = 8,        // --scale, --aspect
  kGrid = 16,          // --grid, --count
  kColumns = 32,       // --columns
  kForm = 64,          // --form
  kLevels = 128,       // --levels
  kFrames = 256,       // --frames
  kTrim = 512,         // --trim
  kOriginal = 1024,    // --original
  kDelay = 2048,       // --delay
};

// What the options set; a command that does not take an option sees its
// default.
struct Settings {
  std::optional<std::string> palette;
  bool nearest = false;
  bool opaque_zero = false;
  PictureLook look;
  unsigned grid_width = 0, grid_height = 0;
  std::size_t count = 0;
  unsigned columns = 0;
  std::optional<PaletteForm> form;
  formats::RawLevels levels = formats::RawLevels::kGuess;
  std::uint64_t max_pixels = kDefaultMaxPixels;
  std::optional<std::string> frames;
  bool trim = false;
  std::optional<std::string> original;  // the picture or set an edited one came from
  unsigned alpha_threshold = 1;         // alpha below it is transparent
  std::optional<unsigned> delay_ms;
};

struct Option {
  const char* name;             // "--palette"
  const char* value = nullptr;  // the value's name in the help ("FILE"); none for a flag
  // The Takes of the commands that take it (any one of them will do);
  // 0 for an option every command takes.
  unsigned taken_by = 0;
  // Records the option with its value (empty for a flag); false for a value
  // it refuses, which leaves the run to end there.
  bool (*set)(Settings&, const std::string& value);
  // What the messages say after the name: of a missing value ("--palette
  // needs a value") and of a value `set` refuses.
  const char* needs = "needs a value";
  const char* refusal = "";
  // Its lines in the help after the name and value, '\n' between them;
  // none for an option another one's lines tell of.
  const char* help = nullptr;
};

// Every option, in the order the help lists them.
std::span<const Option> options();

// The option of that name ("--scale"), or none.
const Option* find_option(std::string_view name);

// Whether a command that takes `takes` takes `option`.
bool takes_option(const Option& option, unsigned takes);

// The help's lines for the options, each option's first line beginning
// with its name.
std::string options_help();

}  // namespace celconv
