// celconv's command line: converts the kit's pictures, palettes and sprite
// sets to and from PNG, and prints the header fields of the kit's files.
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

#include "base/failure.h"
#include "base/quote.h"
#include "pc/video_bios.h"
#include "tools/convert/file_info.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/png_files.h"
#include "tools/convert/png_pictures.h"
#include "tools/convert/sprite_folder.h"

#ifndef CELCONV_VERSION
#error "CELCONV_VERSION must be defined to the kit's version"
#endif

namespace celconv {

const char* const kVersion = CELCONV_VERSION;

namespace {

constexpr const char* kUsage =
    "Usage: celconv COMMAND ARGUMENTS...\n"
    "Converts the kit's CEL, PCX, PAL and RSD files to and from PNG.\n"
    "\n"
    "  cel-to-png IN.cel OUT.png   CEL picture to an indexed PNG\n"
    "  png-to-cel IN.png OUT.cel   indexed PNG, or one of at most 256 colours, to CEL\n"
    "  pcx-to-png IN.pcx OUT.png   320 x 200 PCX picture to an indexed PNG\n"
    "  pcx-to-cel IN.pcx OUT.cel   320 x 200 PCX picture to CEL\n"
    "  pal-to-png IN.pal OUT.png   palette to a swatch: 16 x 16 cells of 16 x 16 pixels\n"
    "  png-to-pal IN.png OUT.pal   swatch of 16 x 16 one-colour cells to a palette\n"
    "  rsd-to-cels IN.rsd DIR      sprite set to DIR/000.cel, DIR/001.cel, ...\n"
    "  rsd-to-pngs IN.rsd DIR      sprite set to DIR/000.png, DIR/001.png, ...\n"
    "  dir-to-rsd DIR OUT.rsd      DIR/000.cel or .png, 001..., to a sprite set\n"
    "  info FILE                   header fields of a CEL, PCX, RSD or PAL file\n"
    "\n"
    "Options:\n"
    "  --palette FILE.pal   for rsd-to-cels, rsd-to-pngs and dir-to-rsd: the\n"
    "                       sprites' palette (default: the standard palette of\n"
    "                       mode 13h); dir-to-rsd looks up the colours of PNGs\n"
    "                       that are not indexed in it\n"
    "  --max-pixels N       the most pixels a picture read may hold, or a sprite\n"
    "                       set in all (default 178956970): larger ones are\n"
    "                       refused before their memory is taken\n"
    "  --help, --version\n"
    "\n"
    "Outputs appear whole or not at all. Exit status: 0 success, 1 failure\n"
    "(nothing written), 2 bad command line.\n";

const std::string kCelSize = "a CEL file holds at most 65535 x 65535 pixels";
const std::string kCelColours = "a CEL palette holds at most 256";
const std::string kSwatchSize = "a palette swatch is at most 4096 x 4096 pixels";

struct Invocation {
  std::vector<std::string> args;  // the command's operands
  std::optional<std::string> palette;
  std::uint64_t max_pixels = kDefaultMaxPixels;
  std::FILE* out;  // where info prints its fields
};

Palette sprite_palette(const Invocation& in) {
  if (in.palette) return read_pal(*in.palette);
  Palette p;
  std::copy(pc::kDefaultPalette.begin(), pc::kDefaultPalette.end(), p.begin());
  return p;
}

struct Command {
  const char* name;
  const char* operands;
  bool takes_palette;
  std::function<void(const Invocation&)> run;
};

const Command kCommands[] = {
    {"cel-to-png", "IN.cel OUT.png", false,
     [](const Invocation& in) { write_png(in.args[1], read_cel(in.args[0], in.max_pixels)); }},
    {"png-to-cel", "IN.png OUT.cel", false,
     [](const Invocation& in) {
       const PngImage png = read_png(in.args[0], kCelSide, kCelSide, kCelSize, in.max_pixels);
       write_cel(in.args[1], picture_from_png(png, in.args[0], kCelColours));
     }},
    {"pcx-to-png", "IN.pcx OUT.png", false,
     [](const Invocation& in) {
       const PcxPicture pcx = read_pcx(in.args[0]);
       write_png(in.args[1], pcx.picture.width, pcx.picture.height, pcx.picture.pixels,
                 pcx.levels8);
     }},
    {"pcx-to-cel", "IN.pcx OUT.cel", false,
     [](const Invocation& in) { write_cel(in.args[1], read_pcx(in.args[0]).picture); }},
    {"pal-to-png", "IN.pal OUT.png", false,
     [](const Invocation& in) { write_png(in.args[1], swatch(read_pal(in.args[0]))); }},
    {"png-to-pal", "IN.png OUT.pal", false,
     [](const Invocation& in) {
       const unsigned side = kSwatchCells * kSwatchMaxCell;
       const PngImage png = read_png(in.args[0], side, side, kSwatchSize, in.max_pixels);
       write_pal(in.args[1], palette_from_swatch(png, in.args[0]));
     }},
    {"rsd-to-cels", "IN.rsd DIR", true,
     [](const Invocation& in) {
       rsd_to_folder(in.args[0], in.args[1], SpriteFiles::kCel, sprite_palette(in), in.max_pixels);
     }},
    {"rsd-to-pngs", "IN.rsd DIR", true,
     [](const Invocation& in) {
       rsd_to_folder(in.args[0], in.args[1], SpriteFiles::kPng, sprite_palette(in), in.max_pixels);
     }},
    {"dir-to-rsd", "DIR OUT.rsd", true,
     [](const Invocation& in) { folder_to_rsd(in.args[0], in.args[1], sprite_palette(in)); }},
    {"info", "FILE", false,
     [](const Invocation& in) { print_info(in.args[0], in.out, in.max_pixels); }},
};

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

int run_celconv(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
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
  bool options_end = false;
  for (std::size_t i = 1; i < argc; ++i) {
    const std::string a = arg(i);
    if (options_end || a.size() < 2 || a[0] != '-') {
      in.args.push_back(a);
    } else if (a == "--") {
      options_end = true;
    } else if (a == "--palette" && command->takes_palette) {
      if (++i == argc) return bad_command_line(err, "--palette needs a file name");
      in.palette = arg(i);
    } else if (a.rfind("--palette=", 0) == 0 && command->takes_palette) {
      in.palette = a.substr(std::strlen("--palette="));
    } else if (a == "--max-pixels" || a.rfind("--max-pixels=", 0) == 0) {
      std::string value;
      if (a == "--max-pixels") {
        if (++i == argc) return bad_command_line(err, "--max-pixels needs a number");
        value = arg(i);
      } else {
        value = a.substr(std::strlen("--max-pixels="));
      }
      const std::optional<std::uint64_t> n = whole_number(value);
      if (!n || *n == 0) return bad_command_line(err, "--max-pixels needs a number above 0");
      in.max_pixels = *n;
    } else {
      return bad_command_line(err, "unknown option " + quoted(a) + " for " + name);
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
    return kFailed;
  } catch (const std::exception& e) {
    std::fprintf(err, "celconv: %s\n", e.what());
    return kFailed;
  }
  return finish_output(out, err);
}

}  // namespace celconv
