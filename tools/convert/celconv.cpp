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
#include <vector>

#include "base/default_palette.h"
#include "base/failure.h"
#include "base/quote.h"
#include "formats/pcx_pictures.h"
#include "tools/convert/file_info.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/output_file.h"
#include "tools/convert/palette_files.h"
#include "tools/convert/pictures.h"
#include "tools/convert/sheets.h"
#include "tools/convert/sprite_folder.h"
#include "tools/convert/swatch.h"

#ifndef CELCONV_VERSION
#error "CELCONV_VERSION must be defined to the kit's version"
#endif

namespace celconv {

const char* const kVersion = CELCONV_VERSION;

namespace {

constexpr const char* kUsage =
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
    "  sheet-to-rsd SHEET OUT.rsd    a sheet cut into cells (--grid WxH) to a set\n"
    "  rsd-to-sheet IN.rsd OUT.png   a set laid out as one picture\n"
    "  info FILE                     header fields of a CEL, PCX, RSD, PAL, GIF or BMP\n"
    "\n"
    "Options:\n"
    "  --palette FILE   the game's palette, in any palette form: pictures made into\n"
    "                   kit files take its colours (an index that shows the right\n"
    "                   colour is kept, others are matched by colour); sprite sets\n"
    "                   are shown in it (default: the standard palette of mode 13h)\n"
    "  --nearest        a colour the palette lacks takes its nearest entry\n"
    "                   (distance 2 dr^2 + 4 dg^2 + 3 db^2 in 6-bit levels)\n"
    "  --opaque-zero    opaque pixels may take index 0 in a picture that also has\n"
    "                   transparent ones (which always become index 0)\n"
    "  --transparent    index 0 is transparent in the PNG or GIF written\n"
    "  --scale N        cel-to-png, pcx-to-png: each pixel N x N (1-16)\n"
    "  --aspect         ... and rows 6/5 as tall, as a 4:3 monitor shows mode 13h\n"
    "  --grid WxH       sheet-to-rsd: the cell size; --count N keeps the first N\n"
    "  --columns N      rsd-to-sheet: cells to a row (default: up to 16)\n"
    "  --form F         palette written as kit (6-bit PAL), 8bit, gpl, jasc or\n"
    "                   swatch (default: by OUT's ending, .gpl, .png, else kit)\n"
    "  --levels 6|8     how to read a bare 768-byte palette (default: 6 unless a\n"
    "                   level is above 63, said when it is a guess)\n"
    "  --max-pixels N   the most pixels a picture read may hold, or a sprite set\n"
    "                   in all (default 178956970): larger ones are refused\n"
    "                   before their memory is taken\n"
    "  --help, --version\n"
    "\n"
    "Outputs appear whole or not at all. Exit status: 0 success, 1 failure\n"
    "(nothing written), 2 bad command line.\n";

const std::string kCelSize = "a CEL file holds at most 65535 x 65535 pixels";
const std::string kCelColours = "a CEL palette holds at most 256";
const std::string kSwatchSize = "a palette swatch is at most 4096 x 4096 pixels";
const std::string kPcxSize = "a PCX file holds at most 65535 x 65535 pixels";
const std::string kPictureColours = "a picture's palette holds at most 256";
const std::string kSpriteSize = "an RSD sprite is at most 255 x 255 pixels";
const std::string kSheetSize = "a sheet is at most 65535 x 65535 pixels";

// What each command accepts besides its operands.
enum Takes : unsigned {
  kPaletteOption = 1,  // --palette, --levels
  kMatching = 2,       // --nearest, --opaque-zero
  kTransparency = 4,   // --transparent
  kPreview = 8,        // --scale, --aspect
  kGrid = 16,          // --grid, --count
  kColumns = 32,       // --columns
  kForm = 64,          // --form
  kLevels = 128,       // --levels
};

struct Invocation {
  std::vector<std::string> args;  // the command's operands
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
  std::FILE* out;  // where info prints its fields
};

Palette default_palette() {
  Palette p;
  std::copy(base::kDefaultPalette.begin(), base::kDefaultPalette.end(), p.begin());
  return p;
}

Palette sprite_palette(const Invocation& in) {
  if (in.palette) return read_palette_file(*in.palette, in.levels, in.max_pixels).kit;
  return default_palette();
}

ColourChoice colour_choice(const Invocation& in) {
  ColourChoice c;
  if (in.palette) {
    c.palette = read_palette_file(*in.palette, in.levels, in.max_pixels);
    c.palette_name = *in.palette;
  }
  c.nearest = in.nearest;
  c.opaque_zero = in.opaque_zero;
  return c;
}

// A PCX's palette as the library reads it: each 8-bit level divided by 4.
Palette pcx_levels(const formats::Raster& r) {
  Palette p{};
  for (std::size_t i = 0; i < r.colours.size() && i < kPaletteBytes; ++i) {
    p[i] = static_cast<std::uint8_t>(r.colours[i] >> 2);
  }
  return p;
}

Palette pcx_levels8(const formats::Raster& r) {
  Palette p{};
  std::copy_n(r.colours.begin(), std::min(r.colours.size(), kPaletteBytes), p.begin());
  return p;
}

// An indexed PCX keeps its indices and its own palette unless --palette asks
// for another; a 24-bit one is matched like any picture of colours.
Picture pcx_kit_picture(const formats::Raster& r, const Invocation& in, const std::string& limit) {
  if (r.indexed && !in.palette) {
    Picture p;
    p.width = r.width;
    p.height = r.height;
    p.pixels = r.pixels;
    p.palette = pcx_levels(r);
    return p;
  }
  return kit_picture(r, in.args[0], colour_choice(in), nullptr, limit);
}

std::vector<Cell> cells_of(const std::vector<rasterlib::SPRITE>& sprites) {
  std::vector<Cell> cells;
  for (const rasterlib::SPRITE& s : sprites) {
    Cell c;
    c.width = static_cast<unsigned>(s.get_width());
    c.height = static_cast<unsigned>(s.get_height());
    if (s.spr) c.pixels.assign(s.spr, s.spr + std::size_t{c.width} * c.height);
    cells.push_back(std::move(c));
  }
  return cells;
}

void sheet_to_rsd(const Invocation& in) {
  const std::string& sheet = in.args[0];
  if (in.grid_width == 0) fail(sheet, "sheet-to-rsd needs --grid WxH, the size of a cell");
  if (in.grid_width > kSpriteSide || in.grid_height > kSpriteSide) {
    fail(sheet, "cells of " + std::to_string(in.grid_width) + " x " +
                    std::to_string(in.grid_height) + "; " + kSpriteSize);
  }
  const Palette fallback = default_palette();
  const formats::Raster raster = read_picture(sheet, kCelSide, kCelSide, kSheetSize, in.max_pixels);
  const Picture p = kit_picture(raster, sheet, colour_choice(in), &fallback, kSheetSize);
  const std::vector<Cell> cells = cut_sheet(p, in.grid_width, in.grid_height, in.count, sheet);
  std::vector<rasterlib::SPRITE> sprites(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!sprites[i].allocate(static_cast<std::uint8_t>(cells[i].width),
                             static_cast<std::uint8_t>(cells[i].height))) {
      fail(sheet, "not enough memory for its sprites");
    }
    std::copy(cells[i].pixels.begin(), cells[i].pixels.end(), sprites[i].spr);
  }
  write_rsd(in.args[1], sprites);
}

void write_palette(const Invocation& in, const PaletteFile& p) {
  write_palette_file(in.args[1], p, in.form ? *in.form : form_for(in.args[1]));
}

struct Command {
  const char* name;
  const char* operands;
  unsigned takes;
  std::function<void(const Invocation&)> run;
};

const Command kCommands[] = {
    {"cel-to-png", "IN.cel OUT.png", kTransparency | kPreview,
     [](const Invocation& in) {
       write_picture(in.args[1], read_cel(in.args[0], in.max_pixels), in.look);
     }},
    {"png-to-cel", "IN.png OUT.cel", kPaletteOption | kMatching,
     [](const Invocation& in) {
       const formats::Raster r =
           read_picture(in.args[0], kCelSide, kCelSide, kCelSize, in.max_pixels);
       write_cel(in.args[1], kit_picture(r, in.args[0], colour_choice(in), nullptr, kCelColours));
     }},
    {"pcx-to-png", "IN.pcx OUT.png", kPaletteOption | kMatching | kTransparency | kPreview,
     [](const Invocation& in) {
       const formats::Raster r = read_pcx_raster(in.args[0], in.max_pixels);
       if (r.indexed && !in.palette) {
         write_picture(in.args[1], r.width, r.height, r.pixels, pcx_levels8(r), in.look);
       } else if (!in.palette) {
         // A picture written with 8-bit levels keeps a 24-bit PCX's colours exactly.
         const ExactColours e = exact_colours(r, in.args[0], kPictureColours);
         write_picture(in.args[1], r.width, r.height, e.pixels, e.levels8, in.look);
       } else {
         write_picture(in.args[1], pcx_kit_picture(r, in, kPictureColours), in.look);
       }
     }},
    {"pcx-to-cel", "IN.pcx OUT.cel", kPaletteOption | kMatching,
     [](const Invocation& in) {
       const formats::Raster r = read_pcx_raster(in.args[0], in.max_pixels);
       if (r.width > kCelSide || r.height > kCelSide) {
         fail(in.args[0], "a " + std::to_string(r.width) + " x " + std::to_string(r.height) +
                              " picture; " + kCelSize);
       }
       write_cel(in.args[1], pcx_kit_picture(r, in, kCelColours));
     }},
    {"cel-to-pcx", "IN.cel OUT.pcx", 0,
     [](const Invocation& in) { write_pcx(in.args[1], read_cel(in.args[0], in.max_pixels)); }},
    {"png-to-pcx", "IN.png OUT.pcx", kPaletteOption | kMatching,
     [](const Invocation& in) {
       const formats::Raster r =
           read_picture(in.args[0], kCelSide, kCelSide, kPcxSize, in.max_pixels);
       write_pcx(in.args[1],
                 kit_picture(r, in.args[0], colour_choice(in), nullptr, kPictureColours));
     }},
    {"pal-to-png", "IN.pal OUT.png", 0,
     [](const Invocation& in) { write_picture(in.args[1], swatch(read_pal(in.args[0])), {}); }},
    {"png-to-pal", "IN.png OUT.pal", 0,
     [](const Invocation& in) {
       const unsigned side = kSwatchCells * kSwatchMaxCell;
       const formats::Raster r = read_picture(in.args[0], side, side, kSwatchSize, in.max_pixels);
       write_pal(in.args[1], palette_from_swatch(r, in.args[0]));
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
       const formats::Raster r = read_pcx_raster(in.args[0], in.max_pixels);
       if (!r.indexed) fail(in.args[0], "a 24-bit PCX picture has no palette");
       PaletteFile p;
       p.colours = r.colours;
       p.kit = pcx_levels(r);
       p.form = "PCX";
       write_palette(in, p);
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
    {"dir-to-rsd", "DIR OUT.rsd", kPaletteOption | kMatching,
     [](const Invocation& in) {
       folder_to_rsd(in.args[0], in.args[1], colour_choice(in), default_palette(), in.max_pixels);
     }},
    {"sheet-to-rsd", "SHEET OUT.rsd", kPaletteOption | kMatching | kGrid, sheet_to_rsd},
    {"rsd-to-sheet", "IN.rsd OUT.png", kPaletteOption | kTransparency | kColumns,
     [](const Invocation& in) {
       const Picture sheet = lay_out_sheet(cells_of(read_rsd(in.args[0], in.max_pixels)),
                                           in.columns, sprite_palette(in), in.args[0]);
       write_picture(in.args[1], sheet, in.look);
     }},
    {"info", "FILE", 0,
     [](const Invocation& in) { print_info(in.args[0], in.out, in.max_pixels); }},
};

// A whole number from `low` to `high`, or nothing.
std::optional<unsigned long> number_in(const std::string& text, unsigned long low,
                                       unsigned long high) {
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const unsigned long v = std::stoul(text);
  if (v < low || v > high) return std::nullopt;
  return v;
}

std::size_t operand_count(const char* operands) {
  std::size_t n = 1;
  for (const char* p = operands; *p; ++p) n += *p == ' ';
  return n;
}

std::optional<std::uint64_t> whole_number(const std::string& text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

// A name as the command line's messages show it: in quotes, and in the
// shell's $'...' form where it holds control bytes (base/quote.h).
std::string quoted(const std::string& text) {
  const std::string q = base::quote(text);
  return q.front() == '\'' || q.front() == '$' ? q : "'" + q + "'";
}

// What is printed on `out` must reach it: a full disk or a closed pipe
// fails the run.
int finish_output(std::FILE* out, std::FILE* err) {
  if (std::fflush(out) == 0 && std::ferror(out) == 0) return kSucceeded;
  std::fprintf(err, "celconv: standard output: %s\n", base::Failure::system(errno).text().c_str());
  return kFailed;
}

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

int run_celconv(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
  std::optional<Failure> failure;
  return run_celconv_reporting(args, out, err, failure);
}

int run_celconv_reporting(std::span<const char* const> args, std::FILE* out, std::FILE* err,
                          std::optional<Failure>& failure) {
  // A missing argument reads as an empty one, as it would for the program.
  auto arg = [&](std::size_t i) -> std::string { return args[i] ? args[i] : ""; };
  const std::size_t argc = args.size();
  if (argc < 1) return bad_command_line(err, "no command given");
  for (std::size_t i = 0; i < argc && arg(i) != "--"; ++i) {
    if (arg(i) == "--help" || arg(i) == "-h") {
      std::fputs(kUsage, out);
      return finish_output(out, err);
    }
    if (arg(i) == "--version") {
      std::fprintf(out, "celconv %s\n", kVersion);
      return finish_output(out, err);
    }
  }

  const std::string name = arg(0);
  const Command* command = nullptr;
  for (const Command& c : kCommands) {
    if (name == c.name) command = &c;
  }
  if (command == nullptr) return bad_command_line(err, "unknown command " + quoted(name));

  Invocation in;
  in.out = out;
  warn_on(err);
  bool options_end = false;
  for (std::size_t i = 1; i < argc; ++i) {
    std::string a = arg(i);
    if (options_end || a.size() < 2 || a[0] != '-') {
      in.args.push_back(a);
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    // --name=value and --name value alike.
    std::optional<std::string> inline_value;
    if (const std::string::size_type eq = a.find('='); eq != std::string::npos) {
      inline_value = a.substr(eq + 1);
      a = a.substr(0, eq);
    }
    auto allowed = [&](unsigned what) { return (command->takes & what) != 0; };
    auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return inline_value;
      if (i + 1 == argc) return std::nullopt;
      return arg(++i);
    };
    auto flag = [&](bool& f) {
      if (inline_value) return false;
      f = true;
      return true;
    };
    const bool takes_value = a == "--palette" || a == "--scale" || a == "--grid" ||
                             a == "--count" || a == "--columns" || a == "--form" ||
                             a == "--levels" || a == "--max-pixels";
    const bool known = a == "--max-pixels" || (a == "--palette" && allowed(kPaletteOption)) ||
                       (a == "--levels" && allowed(kPaletteOption | kLevels)) ||
                       ((a == "--nearest" || a == "--opaque-zero") && allowed(kMatching)) ||
                       (a == "--transparent" && allowed(kTransparency)) ||
                       ((a == "--scale" || a == "--aspect") && allowed(kPreview)) ||
                       ((a == "--grid" || a == "--count") && allowed(kGrid)) ||
                       (a == "--columns" && allowed(kColumns)) || (a == "--form" && allowed(kForm));
    if (!known) return bad_command_line(err, "unknown option " + quoted(arg(i)) + " for " + name);
    std::optional<std::string> v;
    if (takes_value) {
      v = value();
      if (!v) {
        return bad_command_line(
            err, a == "--max-pixels" ? "--max-pixels needs a number" : a + " needs a value");
      }
    }
    if (a == "--max-pixels") {
      const std::optional<std::uint64_t> n = whole_number(*v);
      if (!n || *n == 0) return bad_command_line(err, "--max-pixels needs a number above 0");
      in.max_pixels = *n;
    } else if (a == "--palette") {
      in.palette = *v;
    } else if (a == "--nearest") {
      if (!flag(in.nearest)) return bad_command_line(err, a + " takes no value");
    } else if (a == "--opaque-zero") {
      if (!flag(in.opaque_zero)) return bad_command_line(err, a + " takes no value");
    } else if (a == "--transparent") {
      if (!flag(in.look.transparent)) return bad_command_line(err, a + " takes no value");
    } else if (a == "--aspect") {
      if (!flag(in.look.aspect)) return bad_command_line(err, a + " takes no value");
    } else if (a == "--scale") {
      const auto n = number_in(*v, 1, 16);
      if (!n) return bad_command_line(err, "--scale takes a whole number from 1 to 16");
      in.look.scale = static_cast<unsigned>(*n);
    } else if (a == "--grid") {
      if (!parse_grid(*v, in.grid_width, in.grid_height)) {
        return bad_command_line(err, "--grid takes a cell size as WxH, such as 16x16");
      }
    } else if (a == "--count") {
      const auto n = number_in(*v, 1, 32767);
      if (!n) return bad_command_line(err, "--count takes a whole number from 1 to 32767");
      in.count = *n;
    } else if (a == "--columns") {
      const auto n = number_in(*v, 1, 65535);
      if (!n) return bad_command_line(err, "--columns takes a whole number from 1 to 65535");
      in.columns = static_cast<unsigned>(*n);
    } else if (a == "--form") {
      in.form = palette_form(*v);
      if (!in.form) return bad_command_line(err, "--form takes kit, 8bit, gpl, jasc or swatch");
    } else if (a == "--levels") {
      if (*v != "6" && *v != "8") return bad_command_line(err, "--levels takes 6 or 8");
      in.levels = *v == "6" ? formats::RawLevels::kSix : formats::RawLevels::kEight;
    }
  }
  if (in.args.size() != operand_count(command->operands)) {
    return bad_command_line(err, name + " takes " + command->operands);
  }

  try {
    command->run(in);
  } catch (const Failure& f) {
    std::fflush(out);
    std::fprintf(err, "celconv: %s\n", f.what());
    failure.emplace(f);
    return kFailed;
  } catch (const std::exception& e) {
    std::fprintf(err, "celconv: %s\n", e.what());
    failure.emplace(e.what());
    return kFailed;
  }
  return finish_output(out, err);
}

}  // namespace celconv
