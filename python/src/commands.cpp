/*
 * Runs the converter's one-input, one-output commands in memory for Python. run_command turns the
 * keywords into CallOptions, looks the command up in a table, reads the first operand and runs the
 * entry, which takes a Call and returns the finished file as bytes; only then are the bytes
 * written to a path or given back. Failures pass through converting, and warnings gather in one
 * shared Warnings that is emitted last. rsd-to-sheet also fills the Call's frame list, which
 * changes how its output is written. info stands outside the table because it gives back text.
 */
#include "python/src/commands.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "base/default_palette.h"
#include "formats/cel.h"
#include "formats/colour_match.h"
#include "formats/palette.h"
#include "formats/swatch.h"
#include "python/src/captured_output.h"
#include "python/src/direct.h"
#include "python/src/kit_files.h"
#include "tools/convert/file_info.h"
#include "tools/convert/sheet_files.h"
#include "tools/convert/sheets.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {

// A set that fails to decode after being cut at the limit gets the limit's message, since the
// decoder's own complaint would only reflect the missing tail. A set that decodes is returned even
// when the input was longer.
std::vector<formats::rsd::Sprite> load_sprites(const InputBytes& in, std::uint64_t max_pixels) {
  return converting([&] {
    formats::Result<std::vector<formats::rsd::Sprite>> sprites =
        formats::rsd::decode_sprites(in.bytes());
    if (!sprites && in.longer()) {
      celconv::fail(in.name(), "sprites of more than " + std::to_string(max_pixels) +
                                   " pixels in all; celconv reads at most that (--max-pixels N "
                                   "sets the limit)");
    }
    return celconv::value_or_fail(in.name(), std::move(sprites));
  });
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// One command's run: its input read, its options set, its output's name.
struct Call {
  // A Call holds only references to run_command's locals, so a command must not keep it past its
  // own return.
  const InputBytes& in;
  const CallOptions& o;
  const Output& out;
  Warnings& warnings;
  // A second output, rsd-to-sheet's frame list, when the command makes one.
  std::optional<std::string>& frame_list;
  const celconv::Settings& s() const { return o.settings; }
};

// Unwraps a Result or raises its error under the given name: the input's name for a reading
// failure, the output's for an encoding one.
template <typename T>
T or_fail(const std::string& name, formats::Result<T> result) {
  return converting([&] { return celconv::value_or_fail(name, std::move(result)); });
}

Bytes picture_file(const Call& c, const formats::Picture& p, const formats::Look& look) {
  return or_fail(c.out.name,
                 formats::encode_picture(p, formats::picture_format_for(c.out.format_name), look));
}

Bytes indexed_file(const Call& c, unsigned width, unsigned height, const Bytes& pixels,
                   const formats::Palette& levels8) {
  return or_fail(c.out.name, formats::encode_picture(width, height, pixels, levels8,
                                                     formats::picture_format_for(c.out.format_name),
                                                     c.s().look));
}

formats::Palette default_palette() {
  formats::Palette p;
  std::copy(base::kDefaultPalette.begin(), base::kDefaultPalette.end(), p.begin());
  return p;
}

// A short colour table leaves the remaining entries black: 16 colours fill the first 48 of the 768
// bytes and the rest stay zero. A longer table is cut at the palette's size.
formats::Palette pcx_levels8(const formats::Raster& r) {
  formats::Palette p{};
  std::copy_n(r.colours.begin(), std::min(r.colours.size(), p.size()), p.begin());
  return p;
}

Bytes cel_file(const Call& c, const formats::Picture& p) {
  return or_fail(c.out.name, formats::cel::encode(p));
}

Bytes pcx_file(const Call& c, const formats::Picture& p) {
  return or_fail(c.out.name, formats::encode_pcx(p));
}

Bytes pal_file(const formats::Palette& levels) {
  return Bytes(levels.begin(), levels.end());
}

Bytes png_to_cel(const Call& c) {
  const formats::LoadedRaster r = load_raster(c.in, c.s(), 65535, kCelSize, c.warnings);
  return cel_file(c, kit_picture(r, c.in.name(), c.o, nullptr, kCelColours, c.warnings));
}

// There are three routes. An indexed PCX with no palette given keeps its pixels and 8-bit colours
// as they are; a 24-bit one gets a palette of its own exact colours, and fails if that cannot be
// made; a given palette sends both kinds through kit_picture.
Bytes pcx_to_png(const Call& c) {
  const formats::LoadedRaster loaded = load_pcx(c.in, c.s(), c.warnings);
  const formats::Raster& r = loaded.raster;
  if (r.indexed && !c.o.palette)
    return indexed_file(c, r.width, r.height, r.pixels, pcx_levels8(r));
  if (!c.o.palette) {
    // A picture written with 8-bit levels keeps a 24-bit PCX's colours exactly.
    const formats::ExactColours e =
        or_fail(c.in.name(), formats::exact_colours(r, kPictureColours));
    return indexed_file(c, r.width, r.height, e.pixels, e.levels8);
  }
  return picture_file(
      c, kit_picture(loaded, c.in.name(), c.o, nullptr, kPictureColours, c.warnings), c.s().look);
}

Bytes pcx_to_cel(const Call& c) {
  const formats::LoadedRaster loaded = load_pcx(c.in, c.s(), c.warnings);
  const formats::Raster& r = loaded.raster;
  // load_pcx leaves the sides unlimited, so the CEL's limit is checked here: a side of 65535
  // passes, 65536 is refused.
  if (r.width > 65535 || r.height > 65535) {
    converting([&] {
      celconv::fail(c.in.name(), "a " + std::to_string(r.width) + " x " + std::to_string(r.height) +
                                     " picture; " + kCelSize);
    });
  }
  return cel_file(c, kit_picture(loaded, c.in.name(), c.o, nullptr, kCelColours, c.warnings));
}

Bytes png_to_pcx(const Call& c) {
  const formats::LoadedRaster r = load_raster(c.in, c.s(), 65535, kPcxSize, c.warnings);
  return pcx_file(c, kit_picture(r, c.in.name(), c.o, nullptr, kPictureColours, c.warnings));
}

Bytes pcx_to_pal(const Call& c) {
  const formats::LoadedRaster r = load_pcx(c.in, c.s(), c.warnings);
  if (!r.raster.indexed) {
    converting([&] { celconv::fail(c.in.name(), "a 24-bit PCX picture has no palette"); });
  }
  return palette_file(c.out, or_fail(c.in.name(), formats::palette_of_raster(r)), c.s().form);
}

std::vector<celconv::Cell> cells_of(const std::vector<formats::rsd::Sprite>& sprites) {
  std::vector<celconv::Cell> cells;
  for (const formats::rsd::Sprite& s : sprites) cells.push_back({s.width, s.height, s.pixels});
  return cells;
}

// Sprites carry only sizes and pixel indices, so their colours come from the palette given or,
// without one, the default.
formats::Palette sprite_palette(const Call& c) {
  return c.o.palette ? c.o.palette->levels : default_palette();
}

Bytes rsd_to_sheet(const Call& c) {
  const std::vector<celconv::Cell> cells = cells_of(load_sprites(c.in, c.s().max_pixels));
  const formats::Picture sheet = converting(
      [&] { return celconv::lay_out_sheet(cells, c.s().columns, sprite_palette(c), c.in.name()); });
  // The frame list is made from the same cells and column count as the sheet, so that its places
  // match the layout. Setting it also tells run_command that there is a second output.
  c.frame_list = celconv::frame_list_text(celconv::sheet_frames(cells, c.s().columns));
  return picture_file(c, sheet, c.s().look);
}

// Checks the options before reading the sheet, fits the sheet to palette indices, then cuts it by
// grid or frame list, trims the cells if asked and encodes them as one set. The palette step comes
// before the cutting, so all the sprites share one palette.
Bytes sheet_to_rsd(const Call& c) {
  const std::string& sheet = c.in.name();
  const celconv::Settings& s = c.s();
  std::vector<celconv::Frame> frames;
  converting([&] {
    if (s.frames && s.grid_width != 0) {
      celconv::fail(sheet, "sheet-to-rsd takes --grid WxH or --frames FILE, not both");
    }
    if (s.grid_width == 0 && !s.frames)
      celconv::fail(sheet, "sheet-to-rsd needs --grid WxH, the size of a cell");
    // Refuses a grid cell too large for a sprite before the sheet is read: 255 x 255 passes, 256 x
    // 16 does not.
    if (s.grid_width > 255 || s.grid_height > 255) {
      celconv::fail(sheet, "cells of " + std::to_string(s.grid_width) + " x " +
                               std::to_string(s.grid_height) + "; " + kSpriteSize);
    }
    if (s.frames) frames = celconv::read_frame_list(*s.frames, s.max_pixels);
  });
  const formats::Palette fallback = default_palette();
  const formats::LoadedRaster raster = load_raster(c.in, s, 65535, kSheetSize, c.warnings);
  // A set given as the original is laid over this sheet's grid, or at the
  // places of its frame list.
  CallOptions o = c.o;
  // original_bytes is filled only when the original came as a file or its bytes; a Picture keeps
  // the form call_options gave it. c.o is const, so the original laid over this sheet goes into a
  // copy of the options, which kit_picture then uses.
  if (!o.original_bytes.empty()) {
    const formats::Limits limits = celconv::limits_for(65535, 65535, kCelSize, s.max_pixels);
    std::vector<formats::HeldOriginal::Place> places;
    for (const celconv::Frame& f : frames) places.push_back({f.x, f.y, f.width, f.height});
    formats::Result<formats::HeldOriginal> held =
        s.frames ? formats::load_original_sheet(o.original_bytes, limits, sprite_palette(c),
                                                raster.raster.width, raster.raster.height, places)
                 : formats::load_original_sheet(o.original_bytes, limits, sprite_palette(c),
                                                raster.raster.width, raster.raster.height,
                                                s.grid_width, s.grid_height);
    o.original = std::make_shared<formats::HeldOriginal>(
        converting([&] { return celconv::value_or_fail(o.original_name, std::move(held)); }));
  }
  const formats::Picture p = kit_picture(raster, sheet, o, &fallback, kSheetSize, c.warnings);
  std::vector<celconv::Cell> cells = converting([&] {
    return s.frames ? celconv::cut_frames(p, frames, s.count, *s.frames)
                    : celconv::cut_sheet(p, s.grid_width, s.grid_height, s.count, sheet);
  });
  if (s.trim) celconv::trim_cells(cells);
  std::vector<formats::rsd::Sprite> sprites;
  for (celconv::Cell& cell : cells)
    sprites.push_back({cell.width, cell.height, std::move(cell.pixels)});
  return or_fail(c.out.name, formats::rsd::encode_sprites(sprites));
}

struct Command {
  const char* output_word;  // the output's name when it is given back as bytes
  std::function<Bytes(const Call&)> run;
};

// Built on the first call and kept for the life of the program, so references into it, such as the
// one run_command holds, stay valid. Its keys are also the names _direct_commands reports.
const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> table = {
      {"cel-to-png",
       {"out.png", [](const Call& c) { return picture_file(c, decode_cel(c.in), c.s().look); }}},
      {"png-to-cel", {"out.cel", png_to_cel}},
      {"pcx-to-png", {"out.png", pcx_to_png}},
      {"pcx-to-cel", {"out.cel", pcx_to_cel}},
      {"cel-to-pcx", {"out.pcx", [](const Call& c) { return pcx_file(c, decode_cel(c.in)); }}},
      {"png-to-pcx", {"out.pcx", png_to_pcx}},
      {"pal-to-png",
       {"out.png",
        [](const Call& c) { return picture_file(c, formats::swatch(decode_pal(c.in)), {}); }}},
      {"png-to-pal",
       {"out.pal",
        [](const Call& c) { return pal_file(swatch_palette(c.in, c.s(), c.warnings)); }}},
      {"pal-convert",
       {"out",
        [](const Call& c) {
          return palette_file(c.out, load_palette(c.in, c.s().levels, c.s().max_pixels, c.warnings),
                              c.s().form);
        }}},
      {"cel-to-pal",
       {"out.pal",
        [](const Call& c) {
          return palette_file(c.out, formats::palette_of_levels(decode_cel(c.in).palette, "CEL"),
                              c.s().form);
        }}},
      {"pcx-to-pal", {"out.pal", pcx_to_pal}},
      {"rsd-to-sheet", {"out.png", rsd_to_sheet}},
      {"sheet-to-rsd", {"out.rsd", sheet_to_rsd}},
  };
  return table;
}

// info: the converter's fields, read from the path as the command reads it,
// or from the bytes, shown as long as they are.
std::string info(py::handle source, const CallOptions& o) {
  CapturedOutput printed;
  const std::uint64_t max_pixels = o.settings.max_pixels;
  // A path goes to print_info as it is. Bytes are first copied into the converter's own Input,
  // with the longer and too_many flags carried over, so that they can be described in the same
  // way.
  if (is_path(source)) {
    converting([&] { celconv::print_info(path_string(source), printed.stream(), max_pixels); });
  } else {
    const InputBytes in(source, max_pixels, true);
    celconv::Input read;
    read.bytes.assign(in.bytes().begin(), in.bytes().end());
    read.longer = in.longer();
    read.too_many = in.too_many();
    converting([&] {
      celconv::print_info(in.name(), read, std::to_string(in.given_size()), printed.stream(),
                          max_pixels);
    });
  }
  const std::string text = printed.text();
  // CapturedOutput drops the last newline, so it is put back here; a run that printed nothing
  // stays an empty string.
  return text.empty() ? text : text + "\n";
}

// Options are handled first, so a bad keyword raises before the input is read or an output
// touched. A name outside the table makes at() throw std::out_of_range, which pybind11 shows to
// Python as IndexError.
py::object run_command(const std::string& command, py::tuple operands, py::dict options) {
  Warnings warnings;
  const CallOptions o = call_options(command, options, warnings);
  if (command == "info") {
    std::string printed = info(operands[0], o);
    warnings.emit(2);
    return py::str(printed);
  }
  const Command& c = commands().at(command);
  const InputBytes in(operands[0], o.settings.max_pixels);
  const Output out = output_to(py::reinterpret_borrow<py::object>(operands[1]), c.output_word);
  std::optional<std::string> frame_list;
  // The whole output is made in memory before anything is written, so a command that fails here
  // leaves the output path as it was. Of the table's commands only rsd-to-sheet sets frame_list.
  const Bytes bytes = unlocked([&] { return c.run(Call{in, o, out, warnings, frame_list}); });
  py::object result;
  if (!frame_list) {
    result = written(out.path, bytes);
  } else if (!out.path.is_none()) {
    // The sheet and its frame list, together or not at all, as the command writes them.
    const std::string sheet = path_string(out.path);
    converting([&] {
      celconv::write_sheet_with_frames(
          sheet, bytes, celconv::frame_list_name(sheet, o.settings.frames), *frame_list);
    });
    result = py::none();
  } else {
    // The sheet's bytes given back; its list only where `frames` names a file.
    if (o.settings.frames)
      converting([&] { celconv::write_frame_list(*o.settings.frames, *frame_list); });
    result = written(out.path, bytes);
  }
  warnings.emit(2);
  return result;
}

}  // namespace

void bind_commands(py::module_& m) {
  m.def(
      "_direct_commands",
      [] {
        py::list names;
        for (const auto& [name, command] : commands()) names.append(name);
        // info is added by hand because run_command handles it before it consults the table.
        names.append("info");
        return names;
      },
      "The converter's commands that run on bytes in memory, without the command line.");
  m.def("_run_command", &run_command, "command"_a, "operands"_a, "options"_a,
        "One of _direct_commands() on its operands (a path or bytes in, a path or None out) "
        "with its options as keywords, as the converter runs it.");
}

}  // namespace rasterkit_py
