// celconv's command line: converts the kit's pictures, palettes and sprite
// sets to and from the files of paint programs, and prints the header fields
// of the kit's files.
// Prints nothing on success (info prints the fields); errors go to the error
// stream. Exit status 0 on success, 1 when a conversion fails (no output is
// then written), 2 for a command line it does not understand.
#include "tools/convert/celconv.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/default_palette.h"
#include "base/failure.h"
#include "base/quote.h"
#include "formats/original.h"
#include "formats/pcx_pictures.h"
#include "formats/swatch.h"
#include "tools/convert/animations.h"
#include "tools/convert/file_info.h"
#include "tools/convert/input_file.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/options.h"
#include "tools/convert/output_file.h"
#include "tools/convert/palette_files.h"
#include "tools/convert/pictures.h"
#include "tools/convert/sheet_files.h"
#include "tools/convert/sheets.h"
#include "tools/convert/sprite_folder.h"

#ifndef CELCONV_VERSION
#error "CELCONV_VERSION must be defined to the kit's version"
#endif

namespace celconv {

// The #error above stops a build that does not define the macro, so --version has a string to
// print.
const char* const kVersion = CELCONV_VERSION;

namespace {

// This list of commands is written by hand, while parsing goes by kCommands. A command added,
// renamed or dropped there must be changed here too, or --help disagrees with what runs.
constexpr const char* kUsageStart =
    "Usage: celconv COMMAND ARGUMENTS... [OPTIONS]\n"
    "Converts the kit's CEL, PCX, PAL and RSD files to and from the files of\n"
    "paint programs: PNG, GIF and BMP pictures and their palettes.\n"
    "\n"
    "  cel-to-png IN.cel OUT.png     CEL picture to an indexed PNG (.gif, .bmp too)\n"
    "  png-to-cel IN.png OUT.cel     PNG, GIF, BMP, PCX or CEL picture to CEL\n"
    "  pcx-to-png IN.pcx OUT.png     PCX picture of any common depth to a picture\n"
    "  pcx-to-cel IN.pcx OUT.cel     PCX picture to CEL\n"
    "  cel-to-pcx IN.cel OUT.pcx     CEL picture to an 8-bit PCX\n"
    "  png-to-pcx IN.png OUT.pcx     picture to an 8-bit PCX\n"
    "  pal-to-png IN.pal OUT.png     palette to a swatch: 16 x 16 cells of 16 x 16 pixels\n"
    "  png-to-pal IN.png OUT.pal     swatch of 16 x 16 one-colour cells to a palette\n"
    "  pal-convert IN OUT            any palette file to another form (see --form)\n"
    "  cel-to-pal IN.cel OUT.pal     a CEL picture's palette\n"
    "  pcx-to-pal IN.pcx OUT.pal     a PCX picture's palette\n"
    "  rsd-to-cels IN.rsd DIR        sprite set to DIR/000.cel, DIR/001.cel, ...\n"
    "  rsd-to-pngs IN.rsd DIR        sprite set to DIR/000.png, DIR/001.png, ...\n"
    "  dir-to-rsd DIR OUT.rsd        DIR/000.cel, .png, .gif or .bmp, 001..., to a set\n"
    "  sheet-to-rsd SHEET OUT.rsd    a sheet cut into cells (--grid WxH) or at the\n"
    "                                frames of a list (--frames FILE) to a set\n"
    "  rsd-to-sheet IN.rsd OUT.png   a set laid out as one picture, with its frame list\n"
    "  info FILE                     header fields of a CEL, PCX, RSD, PAL, GIF or BMP\n"
    "  gif-to-rsd IN.gif OUT.rsd     every frame to a set, delays to OUT.rsd.delays\n"
    "  rsd-to-gif IN.rsd OUT.gif     a set to a looping animated GIF\n"
    "\n"
    "Options:\n";

// The options' lines come from their table (options.h), between the two.
constexpr const char* kUsageEnd =
    "  --help, --version\n"
    "\n"
    "Outputs appear whole or not at all. Exit status: 0 success, 1 failure\n"
    "(nothing written), 2 bad command line.\n";

// These strings end error messages, after the offending size or count: "a 70000 x 10 picture; a
// CEL file holds at most 65535 x 65535 pixels". They repeat limits that the checks take from
// constants, so a constant and its text must change together.
const std::string kCelSize = "a CEL file holds at most 65535 x 65535 pixels";
const std::string kCelColours = "a CEL palette holds at most 256";
const std::string kSwatchSize = "a palette swatch is at most 4096 x 4096 pixels";
const std::string kPcxSize = "a PCX file holds at most 65535 x 65535 pixels";
const std::string kPictureColours = "a picture's palette holds at most 256";
const std::string kSpriteSize = "an RSD sprite is at most 255 x 255 pixels";
const std::string kSheetSize = "a sheet is at most 65535 x 65535 pixels";

// One run's parsed command line. Options write into the Settings part through Option::set, and
// operands are collected in args in the order given.
struct Invocation : Settings {
  std::vector<std::string> args;  // the command's operands
  // It has no initial value, so run_celconv_reporting sets it before any command can run.
  std::FILE* out;                 // where info prints its fields
};

// The copy checks no bounds, so the built-in table must fit in a Palette.
Palette default_palette() {
  Palette p;
  std::copy(base::kDefaultPalette.begin(), base::kDefaultPalette.end(), p.begin());
  return p;
}

// A decoded Sprite holds only a size and indices, so its colours must come from outside: from
// --palette when given, otherwise from the built-in palette. The palette file is read again on
// each call.
Palette sprite_palette(const Invocation& in) {
  if (in.palette) return read_palette_file(*in.palette, in.levels, in.max_pixels).levels;
  return default_palette();
}

// Gathers the options that decide how colours become indices. Without --palette the choice carries
// no palette, and the caller's fallback, or its absence, comes into play. The original is left out
// because the choice only points at it; with_original adds it where the owner is in scope.
ColourChoice colour_choice(const Invocation& in) {
  ColourChoice c;
  if (in.palette) {
    c.palette = read_palette_file(*in.palette, in.levels, in.max_pixels);
    c.palette_name = *in.palette;
  }
  c.nearest = in.nearest;
  c.opaque_zero = in.opaque_zero;
  c.alpha_threshold = in.alpha_threshold;
  return c;
}

// The original named by --original, when one is: a picture the kit wrote, or
// an RSD set's first sprite shown in the sprites' palette.
std::optional<formats::HeldOriginal> original_picture(const Invocation& in) {
  // Without --original the result is empty, which with_original passes over, so commands can call
  // both unconditionally.
  if (!in.original) return std::nullopt;
  const Input file = read_input(*in.original, in.max_pixels);
  return value_or_fail(
      *in.original,
      formats::load_original(file.bytes, limits_for(kCelSide, kCelSide, kCelSize, in.max_pixels),
                             sprite_palette(in)));
}

// The colour choice with the original's view in it, while `held` lives.
ColourChoice with_original(ColourChoice c, const std::optional<formats::HeldOriginal>& held) {
  // The pointer leads into the caller's optional. Callers therefore keep it in a local variable
  // that outlives the kit_picture call.
  if (held) c.original = &held->view();
  return c;
}

// A sheet's original: an RSD set whose sprite k stands for cell k, or the
// whole sheet as a picture.
// The original of a sheet: a picture, or a set whose sprites lie at the
// cells of the grid or at the places of the frame list.
std::optional<formats::HeldOriginal> original_sheet(const Invocation& in,
                                                    const formats::Raster& sheet,
                                                    const std::vector<Frame>& frames) {
  // The sheet must already be loaded, since its width and height are needed to place the
  // original's sprites.
  if (!in.original) return std::nullopt;
  const Input file = read_input(*in.original, in.max_pixels);
  const formats::Limits limits = limits_for(kCelSide, kCelSide, kCelSize, in.max_pixels);
  if (in.frames) {
    std::vector<formats::HeldOriginal::Place> places;
    // Places keep the order of the frame list, so that sprite k of the original is matched with
    // frame k.
    for (const Frame& f : frames) places.push_back({f.x, f.y, f.width, f.height});
    return value_or_fail(*in.original,
                         formats::load_original_sheet(file.bytes, limits, sprite_palette(in),
                                                      sheet.width, sheet.height, places));
  }
  // Without a frame list the grid is known to be set, because sheet_to_rsd refuses a run with
  // neither before it gets here.
  return value_or_fail(*in.original, formats::load_original_sheet(
                                         file.bytes, limits, sprite_palette(in), sheet.width,
                                         sheet.height, in.grid_width, in.grid_height));
}

// Packs a folder's pictures into a set. With --original the old set is decoded first and handed on
// with the palette its indices are shown in.
void dir_to_rsd(const Invocation& in) {
  if (!in.original) {
    folder_to_rsd(in.args[0], in.args[1], colour_choice(in), default_palette(), in.max_pixels);
    return;
  }
  const Input file = read_input(*in.original, in.max_pixels);
  const formats::Result<formats::Kind> kind = formats::identify(file.bytes);
  // The test for failure comes first because value() has a result only when the kind was
  // identified. A file of unknown kind and a picture of a known kind get the same message.
  if (!kind || !formats::is_sprite_set(kind.value())) {
    fail(*in.original, "is not an RSD set; dir-to-rsd takes the set the pictures came from");
  }
  const std::vector<Sprite> sprites = decode_rsd(*in.original, file.bytes);
  const Palette levels = sprite_palette(in);
  // Both are passed by address, so they must stay alive until the call returns, as these locals
  // do.
  folder_to_rsd(in.args[0], in.args[1], colour_choice(in), default_palette(), in.max_pixels,
                &sprites, &levels);
}

// Starts from zeros, so a short palette leaves the remaining entries black: 48 bytes of colours
// fill the first 48 and the rest stay 0. Anything beyond kPaletteBytes is cut off.
Palette pcx_levels8(const formats::Raster& r) {
  Palette p{};
  std::copy_n(r.colours.begin(), std::min(r.colours.size(), kPaletteBytes), p.begin());
  return p;
}

// An indexed PCX keeps its indices and its own palette (as the library
// reads it) unless --palette asks for another; a 24-bit one is matched like
// any picture of colours.
Picture pcx_kit_picture(const formats::LoadedRaster& r, const Invocation& in,
                        const std::string& limit) {
  // pcx-to-png comes here too, but does not take --original, so for it this is empty.
  const std::optional<formats::HeldOriginal> original = original_picture(in);
  return kit_picture(r, in.args[0], with_original(colour_choice(in), original), nullptr, limit);
}

// Cell k is sprite k. rsd_to_sheet relies on that order for both the picture and its frame list.
std::vector<Cell> cells_of(const std::vector<Sprite>& sprites) {
  std::vector<Cell> cells;
  for (const Sprite& s : sprites) cells.push_back({s.width, s.height, s.pixels});
  return cells;
}

// Cuts one picture into sprites. The options are checked before any file is read, and a bad
// combination is reported through fail like a bad file, so it ends with status 1 rather than 2.
void sheet_to_rsd(const Invocation& in) {
  const std::string& sheet = in.args[0];
  // A grid width of 0 stands for no --grid.
  if (in.frames && in.grid_width != 0) {
    fail(sheet, "sheet-to-rsd takes --grid WxH or --frames FILE, not both");
  }
  if (in.grid_width == 0 && !in.frames) {
    fail(sheet, "sheet-to-rsd needs --grid WxH, the size of a cell");
  }
  // Checked before cutting, since every cell of the grid becomes a sprite of this size unless it
  // is trimmed. A grid of 256 x 10 is refused for its width alone.
  if (in.grid_width > kSpriteSide || in.grid_height > kSpriteSide) {
    fail(sheet, "cells of " + std::to_string(in.grid_width) + " x " +
                    std::to_string(in.grid_height) + "; " + kSpriteSize);
  }
  std::vector<Frame> frames;
  // Read before the sheet's original, which needs the frames to know where each sprite lies. With
  // --grid the list stays empty.
  if (in.frames) frames = read_frame_list(*in.frames, in.max_pixels);
  const Palette fallback = default_palette();
  const formats::LoadedRaster raster =
      read_picture(sheet, kCelSide, kCelSide, kSheetSize, in.max_pixels);
  // Declared before the picture is made because the colour choice points into it.
  const std::optional<formats::HeldOriginal> original = original_sheet(in, raster.raster, frames);
  const Picture p =
      kit_picture(raster, sheet, with_original(colour_choice(in), original), &fallback, kSheetSize);
  std::vector<Cell> cells = in.frames
                                ? cut_frames(p, frames, in.count, *in.frames)
                                : cut_sheet(p, in.grid_width, in.grid_height, in.count, sheet);
  // Trimming can change a cell's size, so it has to come before the sprites take their sizes from
  // the cells.
  if (in.trim) trim_cells(cells);
  std::vector<Sprite> sprites;
  // The pixels are moved out, so the cells must not be used after this loop.
  for (Cell& c : cells) sprites.push_back({c.width, c.height, std::move(c.pixels)});
  write_rsd(in.args[1], sprites);
}

// Lays a set out as one picture and writes the matching frame list with it. Both are built from
// the same cells and the same column count; if either differed, the list would point at the wrong
// places.
void rsd_to_sheet(const Invocation& in) {
  const std::vector<Cell> cells = cells_of(read_rsd(in.args[0], in.max_pixels));
  const Picture sheet = lay_out_sheet(cells, in.columns, sprite_palette(in), in.args[0]);
  // The picture and the list are both complete before the call begins, so a failure in encoding
  // either one leaves nothing written. Here --frames names an output, unlike in sheet-to-rsd,
  // where it names an input.
  write_sheet_with_frames(in.args[1], encode_picture(in.args[1], sheet, in.look),
                          frame_list_name(in.args[1], in.frames),
                          frame_list_text(sheet_frames(cells, in.columns)));
}

void write_palette(const Invocation& in, const PaletteFile& p) {
  // An explicit --form wins; otherwise the output's name decides.
  write_palette_file(in.args[1], p, in.form ? *in.form : form_for(in.args[1]));
}

// One row of the command table. The parser finds a row by its name, checks options against its
// bits and operands against its text, then calls run.
struct Command {
  const char* name;
  // More than help text: operand_count counts its spaces, and a last word of exactly "DIR" tells
  // the parser that the command writes a folder and not a file. Separate operands with single
  // spaces.
  const char* operands;
  // Groups of options joined as bits; an option outside them is refused for this command.
  unsigned takes;
  // Returns nothing: a command reports failure by throwing, and run_celconv_reporting turns that
  // into a message and a status.
  std::function<void(const Invocation&)> run;
};

// The std::function members are set up at program start, so code in another source file must not
// use the table from its own static initialisers. The functions index args without checking,
// relying on the operand count having been verified.
const Command kCommands[] = {
    {"cel-to-png", "IN.cel OUT.png", kTransparency | kPreview,
     [](const Invocation& in) {
       write_picture(in.args[1], read_cel(in.args[0], in.max_pixels), in.look);
     }},
    {"png-to-cel", "IN.png OUT.cel", kPaletteOption | kMatching | kOriginal,
     [](const Invocation& in) {
       const formats::LoadedRaster r =
           read_picture(in.args[0], kCelSide, kCelSide, kCelSize, in.max_pixels);
       const std::optional<formats::HeldOriginal> original = original_picture(in);
       // The null fallback marks an output with a palette of its own. Commands that make sprite
       // sets pass the default palette instead, because a set stores only indices.
       write_cel(in.args[1], kit_picture(r, in.args[0], with_original(colour_choice(in), original),
                                         nullptr, kCelColours));
     }},
    {"pcx-to-png", "IN.pcx OUT.png", kPaletteOption | kMatching | kTransparency | kPreview,
     [](const Invocation& in) {
       const formats::LoadedRaster loaded = read_pcx_raster(in.args[0], in.max_pixels);
       const formats::Raster& r = loaded.raster;
       // There are three ways through. An indexed PCX without --palette keeps its indices and its
       // 8-bit palette; a 24-bit one without --palette has its exact colours gathered into a
       // palette; with --palette either kind goes through the kit's colour matching.
       if (r.indexed && !in.palette) {
         write_picture(in.args[1], r.width, r.height, r.pixels, pcx_levels8(r), in.look);
       } else if (!in.palette) {
         // A picture written with 8-bit levels keeps a 24-bit PCX's colours exactly.
         const ExactColours e = exact_colours(r, in.args[0], kPictureColours);
         write_picture(in.args[1], r.width, r.height, e.pixels, e.levels8, in.look);
       } else {
         write_picture(in.args[1], pcx_kit_picture(loaded, in, kPictureColours), in.look);
       }
     }},
    {"pcx-to-cel", "IN.pcx OUT.cel", kPaletteOption | kMatching | kOriginal,
     [](const Invocation& in) {
       const formats::LoadedRaster loaded = read_pcx_raster(in.args[0], in.max_pixels);
       const formats::Raster& r = loaded.raster;
       // read_pcx_raster is given only a pixel count, so the sides are checked here. A 70000 x 10
       // picture is just 700000 pixels, yet too wide for a CEL file.
       if (r.width > kCelSide || r.height > kCelSide) {
         fail(in.args[0], "a " + std::to_string(r.width) + " x " + std::to_string(r.height) +
                              " picture; " + kCelSize);
       }
       write_cel(in.args[1], pcx_kit_picture(loaded, in, kCelColours));
     }},
    {"cel-to-pcx", "IN.cel OUT.pcx", 0,
     [](const Invocation& in) { write_pcx(in.args[1], read_cel(in.args[0], in.max_pixels)); }},
    {"png-to-pcx", "IN.png OUT.pcx", kPaletteOption | kMatching,
     [](const Invocation& in) {
       const formats::LoadedRaster r =
           read_picture(in.args[0], kCelSide, kCelSide, kPcxSize, in.max_pixels);
       write_pcx(in.args[1],
                 kit_picture(r, in.args[0], colour_choice(in), nullptr, kPictureColours));
     }},
    {"pal-to-png", "IN.pal OUT.png", 0,
     [](const Invocation& in) {
       // The empty look means the defaults, as this command takes no options.
       write_picture(in.args[1], formats::swatch(read_pal(in.args[0])), {});
     }},
    {"png-to-pal", "IN.png OUT.pal", 0,
     [](const Invocation& in) {
       // The largest side a swatch can have. kSwatchSize spells the product out as a number, so it
       // must follow any change to these constants.
       const unsigned side = formats::kSwatchCells * formats::kSwatchMaxCell;
       const formats::LoadedRaster r =
           read_picture(in.args[0], side, side, kSwatchSize, in.max_pixels);
       write_pal(in.args[1], value_or_fail(in.args[0], formats::palette_from_swatch(r.raster)));
     }},
    {"pal-convert", "IN OUT", kForm | kLevels,
     [](const Invocation& in) {
       write_palette(in, read_palette_file(in.args[0], in.levels, in.max_pixels));
     }},
    {"cel-to-pal", "IN.cel OUT.pal", kForm,
     [](const Invocation& in) {
       write_palette(in, palette_of_levels(read_cel(in.args[0], in.max_pixels).palette, "CEL"));
     }},
    {"pcx-to-pal", "IN.pcx OUT.pal", kForm,
     [](const Invocation& in) {
       const formats::LoadedRaster r = read_pcx_raster(in.args[0], in.max_pixels);
       // Checked first so that the message names the real reason before a palette is asked for.
       if (!r.raster.indexed) fail(in.args[0], "a 24-bit PCX picture has no palette");
       write_palette(in, value_or_fail(in.args[0], formats::palette_of_raster(r)));
     }},
    {"rsd-to-cels", "IN.rsd DIR", kPaletteOption,
     [](const Invocation& in) {
       rsd_to_folder(in.args[0], in.args[1], SpriteFiles::kCel, sprite_palette(in), in.look,
                     in.max_pixels);
     }},
    {"rsd-to-pngs", "IN.rsd DIR", kPaletteOption | kTransparency,
     [](const Invocation& in) {
       rsd_to_folder(in.args[0], in.args[1], SpriteFiles::kPng, sprite_palette(in), in.look,
                     in.max_pixels);
     }},
    {"dir-to-rsd", "DIR OUT.rsd", kPaletteOption | kMatching | kOriginal, dir_to_rsd},
    {"sheet-to-rsd", "SHEET OUT.rsd",
     kPaletteOption | kMatching | kGrid | kFrames | kTrim | kOriginal, sheet_to_rsd},
    {"rsd-to-sheet", "IN.rsd OUT.png", kPaletteOption | kTransparency | kColumns | kFrames,
     rsd_to_sheet},
    {"info", "FILE", 0,
     [](const Invocation& in) { print_info(in.args[0], in.out, in.max_pixels); }},
    {"gif-to-rsd", "IN.gif OUT.rsd", kPaletteOption | kMatching,
     [](const Invocation& in) {
       gif_to_rsd(in.args[0], in.args[1], colour_choice(in), default_palette(), in.max_pixels);
     }},
    {"rsd-to-gif", "IN.rsd OUT.gif", kPaletteOption | kTransparency | kDelay,
     [](const Invocation& in) {
       // When no delay was given, delay_ms is empty and rsd_to_gif uses the set's delays file, or
       // 100 ms a frame when there is none.
       rsd_to_gif(in.args[0], in.args[1], sprite_palette(in), in.look, in.delay_ms, in.max_pixels);
     }},
};

// Counts the words by counting spaces and adding one: "IN.cel OUT.png" has one space and gives 2,
// "FILE" has none and gives 1.
std::size_t operand_count(const char* operands) {
  std::size_t n = 1;
  for (const char* p = operands; *p; ++p) n += *p == ' ';
  return n;
}

// A name as the command line's messages show it: in quotes, and in the
// shell's $'...' form where it holds control bytes (base/quote.h).
std::string quoted(const std::string& text) {
  // Adds quotes only where base::quote returned the text bare. Reading front() relies on the
  // result never being empty, even for an empty name, which a missing argument can produce.
  const std::string q = base::quote(text);
  return q.front() == '\'' || q.front() == '$' ? q : "'" + q + "'";
}

// What is printed on `out` must reach it: a full disk or a closed pipe
// fails the run.
int finish_output(std::FILE* out, std::FILE* err) {
  // The flush reports a failure in what was still buffered; ferror also catches one from an
  // earlier write, since the stream keeps its error mark.
  if (std::fflush(out) == 0 && std::ferror(out) == 0) return kSucceeded;
  std::fprintf(err, "celconv: standard output: %s\n", base::Failure::system(errno).text().c_str());
  return kFailed;
}

// Returns the status along with printing, so that the parser can leave with a single return
// statement.
int bad_command_line(std::FILE* err, const std::string& why) {
  std::fprintf(err, "celconv: %s\nTry 'celconv --help'.\n", why.c_str());
  return kBadCommandLine;
}

}  // namespace

std::vector<CommandSummary> command_summaries() {
  std::vector<CommandSummary> summaries;
  for (const Command& c : kCommands) summaries.push_back({c.name, c.operands});
  return summaries;
}

// Works out which commands take each option from the same bits and the same test that the parser
// uses, so the summary agrees with what is accepted.
std::vector<OptionSummary> option_summaries() {
  std::vector<OptionSummary> summaries;
  for (const Option& o : options()) {
    // An option without a value has a null pointer here, which becomes an empty string.
    OptionSummary summary{o.name, o.value ? o.value : "", {}};
    for (const Command& c : kCommands) {
      if (takes_option(o, c.takes)) summary.commands.push_back(c.name);
    }
    summaries.push_back(std::move(summary));
  }
  return summaries;
}

// For callers that need only the status: the failure's details are dropped.
int run_celconv(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
  std::optional<Failure> failure;
  return run_celconv_reporting(args, out, err, failure);
}

// Runs in a fixed order: help and version, the command, its options, the operand count, then the
// conversion. `failure` is filled only when the conversion throws; a bad command line or a failed
// flush of `out` leaves it alone. It is not cleared on entry, so pass it in empty.
int run_celconv_reporting(std::span<const char* const> args, std::FILE* out, std::FILE* err,
                          std::optional<Failure>& failure) {
  // A missing argument reads as an empty one, as it would for the program.
  auto arg = [&](std::size_t i) -> std::string { return args[i] ? args[i] : ""; };
  const std::size_t argc = args.size();
  // Everything below may then read argument 0. The program's own name is not part of args.
  if (argc < 1) return bad_command_line(err, "no command given");
  // Looks through the whole line before the command is even known, so "cel-to-png --help" works
  // without operands. An option's value is seen too: "--palette --help" prints the help. The scan
  // ends at "--", after which such a word can be a file name.
  for (std::size_t i = 0; i < argc && arg(i) != "--"; ++i) {
    if (arg(i) == "--help" || arg(i) == "-h") {
      std::fputs((kUsageStart + options_help() + kUsageEnd).c_str(), out);
      return finish_output(out, err);
    }
    if (arg(i) == "--version") {
      std::fprintf(out, "celconv %s\n", kVersion);
      return finish_output(out, err);
    }
  }

  const std::string name = arg(0);
  const Command* command = nullptr;
  // The loop does not stop at a match, so the last of two equal names would win; names in the
  // table must be unique.
  for (const Command& c : kCommands) {
    if (name == c.name) command = &c;
  }
  if (command == nullptr) return bad_command_line(err, "unknown command " + quoted(name));

  Invocation in;
  in.out = out;
  warn_on(err);
  bool options_end = false;
  for (std::size_t i = 1; i < argc; ++i) {
    const std::string a = arg(i);
    // An empty argument and a lone "-" are too short to be options and count as operands.
    if (options_end || a.size() < 2 || a[0] != '-') {
      in.args.push_back(a);
      continue;
    }
    // Only the first "--" is swallowed; a second one is taken as an operand by the test above.
    if (a == "--") {
      options_end = true;
      continue;
    }
    // --name=value and --name value alike.
    const std::string::size_type eq = a.find('=');
    // Without "=", eq is npos and substr gives the whole argument. The first "=" splits, so
    // "--palette=a=b.pal" gives the name "--palette" and the value "a=b.pal".
    const Option* option = find_option(std::string_view(a).substr(0, eq));
    // An option that belongs only to other commands gets the same message as one that does not
    // exist.
    if (option == nullptr || !takes_option(*option, command->takes)) {
      return bad_command_line(err, "unknown option " + quoted(a) + " for " + name);
    }
    const std::string option_name = option->name;
    std::string value;
    if (option->value == nullptr) {
      // Even a bare "=" with nothing after it is refused for an option that takes no value.
      if (eq != std::string::npos) return bad_command_line(err, option_name + " takes no value");
    } else if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else if (i + 1 < argc) {
      // The next argument is taken whatever it looks like, even "--" or one beginning with "-",
      // and the increment keeps it from being read again as an operand.
      value = arg(++i);
    } else {
      return bad_command_line(err, option_name + " " + option->needs);
    }
    // The setter both checks the value and stores it in the invocation; false means it refused the
    // value.
    if (!option->set(in, value)) return bad_command_line(err, option_name + " " + option->refusal);
  }
  // The count must match exactly. The commands' use of args[0] and args[1], and the input list
  // below, depend on it.
  if (in.args.size() != operand_count(command->operands)) {
    return bad_command_line(err, name + " takes " + command->operands);
  }

  try {
    // An output that is also an input is locked before the input is read.
    std::vector<std::string> inputs = {in.args[0]};
    // Each file the command reads belongs in this list, so that an output naming one of them is
    // recognised as an input.
    if (in.palette) inputs.push_back(*in.palette);
    // sheet-to-rsd reads its frame list; rsd-to-sheet writes it.
    if (in.frames && (command->takes & kGrid) != 0) inputs.push_back(*in.frames);
    if (in.original) inputs.push_back(*in.original);
    // True when the last operand names a single output file: "DIR OUT.rsd" ends in "OUT.rsd" and
    // counts, "IN.rsd DIR" does not, and info has only one operand.
    const bool writes_a_file =
        in.args.size() == 2 &&
        std::string_view(command->operands)
                .substr(std::string_view(command->operands).rfind(' ') + 1) != "DIR";
    // A named object, so that it lasts until the command has finished. It is destroyed as the try
    // block is left, before a handler prints its message. The empty name stands for no single
    // output file.
    const ConversionInPlace in_place(writes_a_file ? in.args[1] : std::string(), inputs);
    command->run(in);
  } catch (const Failure& f) {
    // Sends out whatever info has already printed, so that it appears before the message when both
    // streams go to the same place.
    std::fflush(out);
    std::fprintf(err, "celconv: %s\n", f.what());
    failure.emplace(f);
    return kFailed;
  } catch (const std::exception& e) {
    // Also covers the standard library's own exceptions, such as running out of memory, which
    // would otherwise end the program without an exit status of its own.
    std::fprintf(err, "celconv: %s\n", e.what());
    failure.emplace(e.what());
    return kFailed;
  }
  // Flushing comes after the command, so a run whose printed fields cannot be delivered still ends
  // with status 1.
  return finish_output(out, err);
}

}  // namespace celconv
