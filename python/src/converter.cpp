// The converter's commands as functions: on two paths the converter's own
// run, otherwise its steps between reading the input and writing the output
// on bytes in memory.
#include "python/src/converter.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/cel.h"
#include "formats/palette.h"
#include "formats/png.h"
#include "pc/colour.h"
#include "pc/video_bios.h"
#include "python/src/captured_output.h"
#include "python/src/kit_files.h"
#include "python/src/pictures.h"
#include "python/src/sources.h"
#include "tools/convert/celconv.h"
#include "tools/convert/file_info.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/output_file.h"
#include "tools/convert/png_pictures.h"
#include "tools/convert/sprite_folder.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {
namespace {

// One converter command on files, run as the program runs it.
void run_command(const std::string& command, const std::vector<std::string>& operands) {
  std::vector<const char*> args = {command.c_str(), "--"};
  for (const std::string& operand : operands) args.push_back(operand.c_str());
  CapturedOutput out;
  CapturedOutput err;
  std::optional<celconv::Failure> failure;
  const int status = celconv::run_celconv_reporting(args, out.stream(), err.stream(), failure);
  if (status == celconv::kSucceeded) return;
  if (failure) raise_failure(*failure);
  throw py::value_error(err.text());
}

using Bytes = std::vector<std::uint8_t>;
using Convert = Bytes (*)(const Source& in, const std::string& out);

Bytes cel_file(const std::string& out, const celconv::Picture& picture) {
  return celconv::value_or_fail(out, formats::cel::encode(picture));
}

Bytes png_file(const std::string& out, const celconv::Picture& picture,
               const std::uint8_t* levels8 = nullptr) {
  celconv::Palette channels;
  for (std::size_t i = 0; i < kPaletteBytes; ++i) {
    channels[i] = levels8 ? levels8[i] : pc::channel_from_level(picture.palette[i]);
  }
  return celconv::value_or_fail(
      out, formats::png::encode_indexed(picture.width, picture.height, picture.pixels, channels));
}

// The single-file commands, each the converter's own steps between reading
// its input and writing its output.
struct FileCommand {
  const char* function;
  const char* command;
  Convert convert;
  const char* doc;
};

const FileCommand kFileCommands[] = {
    {"cel_to_png", "cel-to-png",
     [](const Source& in, const std::string& out) { return png_file(out, cel_from(in)); },
     "A CEL picture as an 8-bit indexed PNG (celconv cel-to-png)."},
    {"png_to_cel", "png-to-cel",
     [](const Source& in, const std::string& out) { return cel_file(out, png_picture_from(in)); },
     "A PNG as a CEL picture (celconv png-to-cel)."},
    {"pcx_to_png", "pcx-to-png",
     [](const Source& in, const std::string& out) {
       const celconv::PcxPicture pcx = pcx_from(in);
       return png_file(out, pcx.picture, pcx.levels8.data());
     },
     "A 320 x 200 PCX picture as an indexed PNG, its 8-bit palette kept exactly (celconv "
     "pcx-to-png)."},
    {"pcx_to_cel", "pcx-to-cel",
     [](const Source& in, const std::string& out) { return cel_file(out, pcx_from(in).picture); },
     "A 320 x 200 PCX picture as a CEL, its palette as the library reads it (celconv "
     "pcx-to-cel)."},
    {"pal_to_png", "pal-to-png",
     [](const Source& in, const std::string& out) {
       return png_file(out, celconv::swatch(pal_from(in)));
     },
     "A palette file as a swatch PNG of 16 x 16 cells of 16 x 16 pixels (celconv pal-to-png)."},
    {"png_to_pal", "png-to-pal",
     [](const Source& in, const std::string&) { return formats::palette::encode(swatch_from(in)); },
     "A swatch PNG of 16 x 16 one-colour cells as a palette file (celconv png-to-pal)."},
};

py::object run_file_command(const FileCommand& c, py::object source, py::object dest) {
  if (is_path(source) && is_path(dest)) {
    run_command(c.command, {path_string(source), path_string(dest)});
    return py::none();
  }
  const Source in(source);
  const std::string out = dest.is_none() ? "<bytes>" : path_string(dest);
  const Bytes bytes = converting([&] { return c.convert(in, out); });
  if (dest.is_none()) return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  converting([&] {
    celconv::write_output(out, [&](base::FileReplacement& file) {
      celconv::write_or_fail(file, out, bytes.data(), bytes.size());
    });
  });
  return py::none();
}

// The palette of the sprite-set commands: a PAL file's path, a Palette or
// 768 bytes; by default the standard palette of mode 13h, as the converter's.
celconv::Palette set_palette(py::object palette) {
  celconv::Palette levels;
  if (palette.is_none()) {
    std::copy(pc::kDefaultPalette.begin(), pc::kDefaultPalette.end(), levels.begin());
  } else if (is_path(palette)) {
    levels = converting([&] { return celconv::read_pal(path_string(palette)); });
  } else {
    const PaletteBytes given = palette_arg(palette);
    std::copy(given.begin(), given.end(), levels.begin());
  }
  return levels;
}

std::string info(py::object source) {
  CapturedOutput out;
  if (is_path(source)) {
    const std::string name = path_string(source);
    const char* args[] = {"info", "--", name.c_str()};
    CapturedOutput err;
    std::optional<celconv::Failure> failure;
    if (celconv::run_celconv_reporting(args, out.stream(), err.stream(), failure) != 0) {
      if (failure) raise_failure(*failure);
      throw py::value_error(err.text());
    }
  } else {
    const Source in(source);
    converting([&] { celconv::print_info(in.name(), in.bytes(), out.stream()); });
  }
  return out.text() + "\n";
}

}  // namespace

void bind_converter(py::module_& m) {
  m.def(
      "celconv",
      [](py::args args) {
        std::vector<std::string> words;
        for (py::handle a : args)
          words.push_back(is_path(a) ? path_string(a) : py::str(a).cast<std::string>());
        std::vector<const char*> argv;
        for (const std::string& w : words) argv.push_back(w.c_str());
        CapturedOutput out;
        CapturedOutput err;
        std::optional<celconv::Failure> failure;
        const int status =
            celconv::run_celconv_reporting(argv, out.stream(), err.stream(), failure);
        if (status == celconv::kFailed && failure) raise_failure(*failure);
        if (status != celconv::kSucceeded) throw py::value_error(err.text());
        const std::string printed = out.text();
        return printed.empty() ? printed : printed + "\n";
      },
      "The converter's whole run on a command line, as celconv ARGS... runs it: "
      "celconv('sheet-to-rsd', 'sheet.png', 'out.rsd', '--grid', '16x16'). Returns what it "
      "prints on standard output (info's fields, --help); its failure is the exception, OSError "
      "for the file system, ValueError for a bad file or command line, with its message.");
  m.def(
      "_converter_commands",
      [] {
        py::list commands;
        for (const celconv::CommandSummary& c : celconv::command_summaries()) {
          commands.append(py::make_tuple(c.name, c.operands));
        }
        return commands;
      },
      "The converter's commands and their operands, as its help lists them.");

  for (const FileCommand& c : kFileCommands) {
    m.def(
        c.function,
        [&c](py::object source, py::object dest) { return run_file_command(c, source, dest); },
        "source"_a, "dest"_a = py::none(),
        (std::string(c.doc) +
         " source is a path or the input's bytes; dest a path, replaced whole or not at all, or "
         "None for the output's bytes. With two paths it is the converter's own run. OSError for "
         "the file system, ValueError for a bad input, with the converter's messages.")
            .c_str());
  }
  m.def(
      "rsd_to_cels",
      [](py::object source, py::object folder, py::object palette) {
        const std::string rsd = path_string(source);
        const std::string dir = path_string(folder);
        const celconv::Palette levels = set_palette(palette);
        converting([&] {
          celconv::rsd_to_folder(rsd, dir, celconv::SpriteFiles::kCel, levels,
                                 celconv::kDefaultMaxPixels);
        });
      },
      "source"_a, "folder"_a, "palette"_a = py::none(),
      "celconv rsd-to-cels: each sprite of the RSD file as folder/000.cel, 001.cel, ... with the "
      "palette (a PAL file's path, a Palette or 768 bytes; by default the standard mode-13h "
      "palette). A folder holding other numbered pictures is refused.");
  m.def(
      "rsd_to_pngs",
      [](py::object source, py::object folder, py::object palette) {
        const std::string rsd = path_string(source);
        const std::string dir = path_string(folder);
        const celconv::Palette levels = set_palette(palette);
        converting([&] {
          celconv::rsd_to_folder(rsd, dir, celconv::SpriteFiles::kPng, levels,
                                 celconv::kDefaultMaxPixels);
        });
      },
      "source"_a, "folder"_a, "palette"_a = py::none(),
      "celconv rsd-to-pngs: rsd_to_cels with PNG files.");
  m.def(
      "dir_to_rsd",
      [](py::object folder, py::object dest, py::object palette) {
        const std::string dir = path_string(folder);
        const std::string rsd = path_string(dest);
        const celconv::Palette levels = set_palette(palette);
        converting([&] { celconv::folder_to_rsd(dir, rsd, levels); });
      },
      "folder"_a, "dest"_a, "palette"_a = py::none(),
      "celconv dir-to-rsd: the folder's numbered .cel and .png pictures, from 0 without gaps, as "
      "an RSD file; the colours of PNGs that are not indexed are looked up in the palette.");
  m.def("info", &info, "source"_a,
        "The header fields of a CEL, PCX, RSD or PAL file, as celconv info prints them; source "
        "is a path or the file's bytes. ValueError, after nothing is returned, for a file the "
        "converter would not read.");
}

}  // namespace rasterkit_py
