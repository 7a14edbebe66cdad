// The tools as functions, on pictures in memory or on files.
#include "python/src/tools.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/cel.h"
#include "formats/palette.h"
#include "formats/png.h"
#include "pc/colour.h"
#include "pc/video_bios.h"
#include "python/src/errors.h"
#include "python/src/kit_files.h"
#include "python/src/pictures.h"
#include "python/src/sources.h"
#include "rasterlib/rasterlib.h"
#include "tools/convert/celconv.h"
#include "tools/convert/file_info.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/output_file.h"
#include "tools/convert/picture.h"
#include "tools/convert/png_files.h"
#include "tools/convert/png_pictures.h"
#include "tools/convert/sprite_folder.h"
#include "tools/greyout/grey_cel.h"
#include "tools/tilt/tilt.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {
namespace {

// The picture in the palette `game`: each pixel becomes the first entry of
// `game` that shows its colour, found as the converter's dir-to-rsd finds
// the colours of a PNG that is not indexed.
Picture remap(const Picture& picture, py::object game) {
  const PaletteBytes target = palette_arg(game, "palette");
  celconv::PngImage shown;
  shown.width = picture.width();
  shown.height = picture.height();
  shown.pixels.resize(3 * picture.pixel_count());
  const std::uint8_t* levels = picture.palette().data();
  for (std::size_t i = 0; i < picture.pixel_count(); ++i) {
    const std::uint8_t* entry = levels + 3 * std::size_t{picture.pixels()[i]};
    for (int c = 0; c < 3; ++c) shown.pixels[3 * i + c] = pc::channel_from_level(entry[c]);
  }
  celconv::Palette palette;
  std::memcpy(palette.data(), target.data(), kPaletteBytes);
  std::vector<std::uint8_t> indices;
  try {
    indices = celconv::indices_in_palette(shown, palette, "picture");
  } catch (const celconv::Failure& f) {
    throw py::value_error(f.what());
  }
  Picture remapped(picture.width(), picture.height());
  if (!indices.empty()) std::memcpy(remapped.pixels(), indices.data(), indices.size());
  remapped.palette().set(target.data());
  return remapped;
}

// What a tool's run printed, as a string, from a stream in memory.
class CapturedOutput {
 public:
  CapturedOutput() : fp_(open_memstream(&text_, &size_)) {
    if (fp_ == nullptr) throw std::bad_alloc();
  }
  ~CapturedOutput() {
    if (fp_) std::fclose(fp_);
    std::free(text_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::FILE* stream() const { return fp_; }
  // Everything written, without its last newline.
  std::string text() {
    std::fflush(fp_);
    std::string t(text_ ? text_ : "", size_);
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* fp_;
};

// A tool's failure line as the exception a Python caller expects.
[[noreturn]] void raise_tool_failure(const std::string& line, py::handle path) {
  if (line.rfind("Could not", 0) == 0) raise_os_error(line, 0, path);
  if (line.rfind("Not enough memory", 0) == 0) raise_memory_error(line);
  throw py::value_error(line);
}

Picture copy_of(const Picture& p) {
  Picture copy(p.width(), p.height());
  if (p.pixel_count() > 0) std::memcpy(copy.pixels(), p.pixels(), p.pixel_count());
  copy.palette().set(p.palette().data());
  return copy;
}

Picture tilt_picture(const Picture& tile) {
  if (tile.width() != tile.height()) {
    throw py::value_error("a " + std::to_string(tile.width()) + " x " +
                          std::to_string(tile.height()) +
                          " picture; the shear takes a square tile");
  }
  Picture sheared = copy_of(tile);
  if (sheared.pixel_count() > 0) tilt::shear(sheared.pixels(), sheared.width());
  return sheared;
}

// tiltbig and tiltsmall: the program's run on a file, or the same check and
// shear on a picture.
py::object run_tilt_tool(std::size_t n, py::object target) {
  if (is_path(target)) {
    const std::string name = path_string(target);
    const char* args[] = {name.c_str()};
    CapturedOutput out;
    if (tilt::run_tilt(n, args, out.stream()) != 0) raise_tool_failure(out.text(), target);
    return py::none();
  }
  const Picture& tile = target.cast<const Picture&>();
  if (tile.width() != n || tile.height() != n) {
    throw py::value_error("Not a " + std::to_string(n) + " x " + std::to_string(n) +
                          " CEL file: the picture is " + std::to_string(tile.width()) + " x " +
                          std::to_string(tile.height()));
  }
  return py::cast(tilt_picture(tile));
}

// Turns the display back to text mode however a greying ends.
struct TextModeAtEnd {
  TextModeAtEnd() = default;
  TextModeAtEnd(const TextModeAtEnd&) = delete;
  TextModeAtEnd& operator=(const TextModeAtEnd&) = delete;
  ~TextModeAtEnd() { rasterlib::off(); }
};

// greyout: the program's run on a file, or the same road through the
// display for a picture, which comes back with the DAC's grey palette.
py::object run_greyout(py::object target) {
  if (is_path(target)) {
    const std::string name = path_string(target);
    if (const char* failure = greyout::grey_cel(name.c_str())) raise_tool_failure(failure, target);
    return py::none();
  }
  const Picture& picture = target.cast<const Picture&>();
  rasterlib::on();
  TextModeAtEnd text_mode;
  if (const char* refused = greyout::refuse_size(picture.width(), picture.height())) {
    throw py::value_error(refused);
  }
  rasterlib::SPRITE x;
  if (!x.allocate(static_cast<std::uint8_t>(picture.width()),
                  static_cast<std::uint8_t>(picture.height()))) {
    raise_memory_error("Not enough memory for the picture");
  }
  if (picture.pixel_count() > 0) std::memcpy(x.spr, picture.pixels(), picture.pixel_count());
  Picture grey(picture.width(), picture.height());
  greyout::grey_on_screen(x, picture.palette().data(), grey.palette().data());
  if (grey.pixel_count() > 0) std::memcpy(grey.pixels(), x.spr, grey.pixel_count());
  return py::cast(std::move(grey));
}

// ----------------------------------------------------------- the converter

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
using Convert = Bytes (*)(const std::string& in, std::span<const std::uint8_t> bytes,
                          const std::string& out);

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
     [](const std::string& in, std::span<const std::uint8_t> b, const std::string& out) {
       return png_file(out, celconv::decode_cel(in, b));
     },
     "A CEL picture as an 8-bit indexed PNG (celconv cel-to-png)."},
    {"png_to_cel", "png-to-cel",
     [](const std::string& in, std::span<const std::uint8_t> b, const std::string& out) {
       return cel_file(out, celconv::decode_png_picture(in, b));
     },
     "A PNG as a CEL picture (celconv png-to-cel)."},
    {"pcx_to_png", "pcx-to-png",
     [](const std::string& in, std::span<const std::uint8_t> b, const std::string& out) {
       const celconv::PcxPicture pcx = celconv::decode_pcx(in, b);
       return png_file(out, pcx.picture, pcx.levels8.data());
     },
     "A 320 x 200 PCX picture as an indexed PNG, its 8-bit palette kept exactly (celconv "
     "pcx-to-png)."},
    {"pcx_to_cel", "pcx-to-cel",
     [](const std::string& in, std::span<const std::uint8_t> b, const std::string& out) {
       return cel_file(out, celconv::decode_pcx(in, b).picture);
     },
     "A 320 x 200 PCX picture as a CEL, its palette as the library reads it (celconv "
     "pcx-to-cel)."},
    {"pal_to_png", "pal-to-png",
     [](const std::string& in, std::span<const std::uint8_t> b, const std::string& out) {
       return png_file(out, celconv::swatch(celconv::decode_pal(in, b)));
     },
     "A palette file as a swatch PNG of 16 x 16 cells of 16 x 16 pixels (celconv pal-to-png)."},
    {"png_to_pal", "png-to-pal",
     [](const std::string& in, std::span<const std::uint8_t> b, const std::string&) {
       return formats::palette::encode(celconv::decode_swatch(in, b));
     },
     "A swatch PNG of 16 x 16 one-colour cells as a palette file (celconv png-to-pal)."},
};

py::object run_file_command(const FileCommand& c, py::object source, py::object dest) {
  if (is_path(source) && is_path(dest)) {
    run_command(c.command, {path_string(source), path_string(dest)});
    return py::none();
  }
  const Source in(source);
  const std::string out = dest.is_none() ? "<bytes>" : path_string(dest);
  const Bytes bytes = converting([&] { return c.convert(in.name(), in.bytes(), out); });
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

void bind_tools(py::module_& m) {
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
        converting([&] { celconv::rsd_to_folder(rsd, dir, celconv::SpriteFiles::kCel, levels); });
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
        converting([&] { celconv::rsd_to_folder(rsd, dir, celconv::SpriteFiles::kPng, levels); });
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

  m.def("tilt", &tilt_picture, "tile"_a,
        "The row-wrap shear of a square picture, as a new picture: row i is rotated right by i "
        "pixels, the pixels leaving the right edge coming back at the left.");
  m.def(
      "tiltbig", [](py::object target) { return run_tilt_tool(tilt::kBigTile, target); },
      "target"_a,
      "The tiltbig program on target: a path, whose 128 x 128 CEL file is replaced by the "
      "sheared tile exactly as the program replaces it (returns None), or a 128 x 128 Picture, "
      "returned sheared. The program's line is the message: OSError for 'Could not open file' "
      "and 'Could not write to file', ValueError for a file that is not a 128 x 128 CEL.");
  m.def(
      "tiltsmall", [](py::object target) { return run_tilt_tool(tilt::kSmallTile, target); },
      "target"_a, "tiltbig for 32 x 32 tiles: the tiltsmall program.");
  m.def("greyout", &run_greyout, "target"_a,
        "The greyout program on target: a path, whose CEL file is replaced with its palette "
        "entries 0-254 turned grey exactly as the program replaces it (returns None), or a "
        "Picture of at most 255 x 200, returned with the grey palette. Both go through the "
        "emulated display as the program does: mode 13h, the picture shown, the BIOS grey sum, "
        "the DAC read back, text mode 3. The program's line is the message: OSError for the "
        "file system, MemoryError for a refused block, ValueError for a bad file.");
  m.def("remap", &remap, "picture"_a, "palette"_a,
        "The picture in another palette: each pixel becomes the first entry of palette (a "
        "Palette or 768 bytes) that shows the same colour, as celconv dir-to-rsd --palette "
        "finds a PNG's colours; ValueError naming the first pixel whose colour palette lacks.");
}

}  // namespace rasterkit_py
