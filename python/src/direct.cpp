/*
 * Turns Python's keyword options into the converter's settings and reads each kind of input into
 * the form the commands need. call_options comes first and yields a CallOptions with palette and
 * original already loaded; load_raster or load_pcx then decodes a picture file, and kit_picture
 * fits it to a palette using those options. Library Results are unwrapped through value_or_fail
 * under the name of the input or output at fault, and the loaders add their notes to the caller's
 * Warnings. For output, the code settles the name that picks a file format and encodes palettes.
 */
#include "python/src/direct.h"

#include <filesystem>
#include <map>
#include <set>

#include "base/default_palette.h"
#include "base/quote.h"
#include "formats/cel.h"
#include "formats/palette.h"
#include "formats/swatch.h"
#include "python/src/arguments.h"
#include "python/src/frames.h"
#include "python/src/kit_files.h"
#include "python/src/pictures.h"
#include "tools/convert/celconv.h"
#include "tools/convert/pictures.h"

namespace py = pybind11;

namespace rasterkit_py {

const std::string kCelSize = "a CEL file holds at most 65535 x 65535 pixels";
const std::string kCelColours = "a CEL palette holds at most 256";
const std::string kSwatchSize = "a palette swatch is at most 4096 x 4096 pixels";
const std::string kPcxSize = "a PCX file holds at most 65535 x 65535 pixels";
const std::string kPictureColours = "a picture's palette holds at most 256";
const std::string kSpriteSize = "an RSD sprite is at most 255 x 255 pixels";
const std::string kSheetSize = "a sheet is at most 65535 x 65535 pixels";

namespace {

// The command line's refusal, word for word.
[[noreturn]] void bad_option(const std::string& why) {
  throw py::value_error("celconv: " + why + "\nTry 'celconv --help'.");
}

// Quotes are added unless the quoted text already opens with ' or with $, as in the shell's $'...'
// form.
std::string in_quotes(const std::string& text) {
  const std::string q = base::quote(text);
  return q.front() == '\'' || q.front() == '$' ? q : "'" + q + "'";
}

// Which commands take each option, from the converter's own table.
bool command_takes(const std::string& command, const std::string& option) {
  // The converter's table lists commands for each option; it is gathered once into a set per
  // option name, and entries that share a name are merged by the insert.
  static const std::map<std::string, std::set<std::string>> takers = [] {
    std::map<std::string, std::set<std::string>> t;
    for (const celconv::OptionSummary& o : celconv::option_summaries()) {
      t[o.name].insert(o.commands.begin(), o.commands.end());
    }
    return t;
  }();
  const auto found = takers.find(option);
  return found != takers.end() && found->second.count(command) != 0;
}

std::string option_word(py::handle value) {
  return is_path(value) ? path_string(value) : py::str(value).cast<std::string>();
}

formats::Limits limits_of(const InputBytes& in, const celconv::Settings& s, unsigned max_side,
                          const std::string& limit) {
  formats::Limits l = celconv::limits_for(max_side, max_side, limit, s.max_pixels);
  l.cut_at_bound = in.longer();
  return l;
}

}  // namespace

// Checks each keyword against the command and stores plain values, setting palette and original
// objects aside to be loaded after the loop. The palette must be loaded before the original,
// because the original is decoded with its levels.
CallOptions call_options(const std::string& command, py::dict options, Warnings& warnings) {
  CallOptions o;
  py::object given_palette, given_original;
  for (auto [key, value] : options) {
    std::string flag = "--" + key.cast<std::string>();
    // Python's spelling becomes the command line's: max_pixels is looked up as --max-pixels.
    for (char& c : flag) c = c == '_' ? '-' : c;
    // None and False count as not given, even for a keyword that no command knows. The number 0 is
    // not a bool, so it goes on as a value.
    if (value.is_none() || (py::isinstance<py::bool_>(value) && !value.cast<bool>())) continue;
    const celconv::Option* option = celconv::find_option(flag);
    if (option == nullptr || !command_takes(command, option->name)) {
      bad_option("unknown option " + in_quotes(flag) + " for " + command);
    }
    const bool flagged = py::isinstance<py::bool_>(value);
    // A null value marks a switch, which accepts only True here; an option that needs a value
    // refuses True.
    if (option->value == nullptr && !flagged) bad_option(flag + " takes no value");
    if (option->value != nullptr && flagged) bad_option(flag + " " + option->needs);
    if (flag == "--palette" &&
        (py::isinstance<Picture>(value) || py::isinstance<FrameBuffer>(value))) {
      // Its buffer is pixels; the palette wanted is most likely picture.palette.
      wrong_kind("palette",
                 "a Palette, a palette file's bytes or its path (a picture's is "
                 "picture.palette)",
                 value);
    }
    // A path is left to option->set below, like any text, and is read later from
    // o.settings.palette.
    if (flag == "--palette" && !is_path(value)) {
      given_palette = py::reinterpret_borrow<py::object>(value);
      continue;
    }
    if (flag == "--original") {
      given_original = py::reinterpret_borrow<py::object>(value);
      continue;
    }
    if (!option->set(o.settings, flagged ? "" : option_word(value))) {
      bad_option(flag + " " + option->refusal);
    }
  }
  // Read once every option is known: --levels and --max-pixels bear on it.
  const bool file_bytes = given_palette && !py::isinstance<Palette>(given_palette) &&
                          PyObject_CheckBuffer(given_palette.ptr());
  // A Palette already holds the kit's 6-bit levels and skips load_palette. Any other object with a
  // buffer is taken as a palette file's contents, so even a bytes object of exactly 768 bytes goes
  // to load_palette, where the levels option applies.
  if (given_palette && !file_bytes) {
    const PaletteBytes given = palette_arg(given_palette);
    formats::Palette kit;
    std::copy(given.begin(), given.end(), kit.begin());
    o.palette = formats::palette_of_levels(kit, "the kit's 768 bytes of 6-bit levels");
    o.palette_label = "the palette";
  } else if (given_palette) {
    // A palette file's bytes, of any form.
    const InputBytes file(given_palette, o.settings.max_pixels);
    o.palette = load_palette(file, o.settings.levels, o.settings.max_pixels, warnings);
    o.palette_label = "the palette";
  } else if (o.settings.palette) {
    const InputBytes file(py::str(*o.settings.palette), o.settings.max_pixels);
    o.palette = load_palette(file, o.settings.levels, o.settings.max_pixels, warnings);
    o.palette_label = *o.settings.palette;
  }
  if (given_original) {
    // Sprites are shown in the palette given, else the standard one.
    formats::Palette levels{};
    if (o.palette) {
      levels = o.palette->levels;
    } else {
      std::copy(base::kDefaultPalette.begin(), base::kDefaultPalette.end(), levels.begin());
    }
    // original_bytes stays empty for a Picture, which is how sheet_to_rsd knows not to lay it out
    // as a set of sprites.
    if (py::isinstance<Picture>(given_original)) {
      const formats::Raster r =
          formats::raster_of(picture_of(given_original.cast<const Picture&>()));
      o.original = std::make_shared<formats::HeldOriginal>(
          std::move(formats::HeldOriginal::of_raster(r).value()));
      o.original_name = "the original";
    } else {
      const InputBytes file(given_original, o.settings.max_pixels);
      o.original_name = file.name();
      // The bytes are copied because file ends with this block, while sheet-to-rsd decodes them
      // again once it knows the sheet's size.
      o.original_bytes.assign(file.bytes().begin(), file.bytes().end());
      formats::Result<formats::HeldOriginal> held = formats::load_original(
          file.bytes(), celconv::limits_for(65535, 65535, kCelSize, o.settings.max_pixels), levels);
      o.original = std::make_shared<formats::HeldOriginal>(
          converting([&] { return celconv::value_or_fail(file.name(), std::move(held)); }));
    }
    o.settings.original = o.original_name;
  }
  return o;
}

formats::LoadedRaster load_raster(const InputBytes& in, const celconv::Settings& s,
                                  unsigned max_side, const std::string& limit, Warnings& warnings) {
  formats::LoadedRaster r = converting([&] {
    return celconv::value_or_fail(
        in.name(), formats::load_raster(in.bytes(), limits_of(in, s, max_side, limit)));
  });
  warnings.add_all(in.name(), r.notes);
  return r;
}

// Reads the input as PCX without choosing among formats. The sides are limited only by the largest
// unsigned value and the total by max_pixels, so a caller whose target holds less must check the
// size itself, as pcx_to_cel does.
formats::LoadedRaster load_pcx(const InputBytes& in, const celconv::Settings& s,
                               Warnings& warnings) {
  formats::LoadedRaster r = converting([&] {
    return celconv::value_or_fail(
        in.name(),
        formats::load_raster_as(in.bytes(), formats::Kind::kPcx, limits_of(in, s, ~0u, "")));
  });
  warnings.add_all(in.name(), r.notes);
  return r;
}

namespace {

// The result points into o and at fallback instead of copying them, so both must outlive it; the
// kit_picture overloads use it within one expression.
formats::PictureOptions picture_options(const CallOptions& o, const formats::Palette* fallback,
                                        const std::string& limit) {
  formats::PictureOptions p;
  if (o.palette) p.palette = &*o.palette;
  p.palette_label = o.palette_label;
  p.nearest = o.settings.nearest;
  p.opaque_zero = o.settings.opaque_zero;
  p.fallback = fallback;
  p.colour_limit = limit;
  if (o.original) p.original = &o.original->view();
  p.alpha_threshold = o.settings.alpha_threshold;
  // The hints name Python's keywords where the command line would name its flags.
  p.original_hint = "original=";
  p.threshold_hint = "alpha_threshold=N";
  return p;
}

formats::Picture picture_or_fail(formats::Result<formats::LoadedPicture> loaded,
                                 const std::string& name, Warnings& warnings) {
  formats::LoadedPicture p =
      converting([&] { return celconv::value_or_fail(name, std::move(loaded)); });
  warnings.add_all(name, p.warnings);
  // The move is needed: a member of a local is not moved implicitly on return, so the whole
  // picture would be copied.
  return std::move(p.picture);
}

}  // namespace

formats::Picture kit_picture(const formats::LoadedRaster& raster, const std::string& name,
                             const CallOptions& o, const formats::Palette* fallback,
                             const std::string& limit, Warnings& warnings) {
  return picture_or_fail(formats::kit_picture(raster, picture_options(o, fallback, limit)), name,
                         warnings);
}

// Taken for a raster the caller has finished with, which is handed on as an rvalue so its storage
// can be reused; a named raster binds to the overload above.
formats::Picture kit_picture(formats::LoadedRaster&& raster, const std::string& name,
                             const CallOptions& o, const formats::Palette* fallback,
                             const std::string& limit, Warnings& warnings) {
  return picture_or_fail(
      formats::kit_picture(std::move(raster), picture_options(o, fallback, limit)), name, warnings);
}

formats::Picture decode_cel(const InputBytes& in) {
  return converting(
      [&] { return celconv::value_or_fail(in.name(), formats::cel::decode(in.bytes())); });
}

formats::Palette decode_pal(const InputBytes& in) {
  return converting([&] {
    // Tested first because a cut input holds only its start, from which the decoder could not tell
    // that the file was longer.
    if (in.longer())
      celconv::fail(in.name(), "a PAL file is exactly 768 bytes; this one is far longer");
    return celconv::value_or_fail(in.name(), formats::palette::decode(in.bytes()));
  });
}

formats::LoadedPalette load_palette(const InputBytes& in, formats::RawLevels levels,
                                    std::uint64_t max_pixels, Warnings& warnings) {
  formats::PaletteOptions o;
  o.levels = levels;
  o.limits = celconv::limits_for(~0u, ~0u, "", max_pixels);
  o.limits.cut_at_bound = in.longer();
  formats::LoadedPalette p = converting(
      [&] { return celconv::value_or_fail(in.name(), formats::load_palette(in.bytes(), o)); });
  warnings.add_all(in.name(), p.warnings);
  return p;
}

formats::Palette swatch_palette(const InputBytes& in, const celconv::Settings& s,
                                Warnings& warnings) {
  const formats::LoadedRaster r =
      load_raster(in, s, formats::kSwatchCells * formats::kSwatchMaxCell, kSwatchSize, warnings);
  return converting(
      [&] { return celconv::value_or_fail(in.name(), formats::palette_from_swatch(r.raster)); });
}

// With no path, messages speak of <bytes>, while the command's word, such as out.png, still gives
// the encoder an extension to go by. The word for pal-convert is plain out, without one.
Output output_to(py::object path, const std::string& word) {
  if (path.is_none()) return {path, "<bytes>", word};
  const std::string name = path_string(path);
  return {path, name, name};
}

std::vector<std::uint8_t> palette_file(const Output& out, const formats::LoadedPalette& p,
                                       std::optional<formats::PaletteForm> form) {
  // A form that was asked for wins over the one the name implies. The encoder also gets the name's
  // stem: dir/warm.pal gives warm.
  return converting([&] {
    return celconv::value_or_fail(
        out.name,
        formats::encode_palette(p, form ? *form : formats::palette_form_for(out.format_name),
                                std::filesystem::path(out.format_name).stem().string()));
  });
}

}  // namespace rasterkit_py
