/*
 * Reads pictures and palettes for Python under the options of the converter's commands, and writes
 * palettes and PCX pictures. A reader first turns its keywords into CallOptions, since the source
 * is opened with their max_pixels, then decodes, and emits the gathered Warnings once the result
 * is made. read tells the kind from the content and chooses among the same loaders. remap sends a
 * picture already in memory through the step that ends a picture's reading, and the writers encode
 * in memory before written is given the bytes.
 */
#include "python/src/readers.h"

#include <cctype>
#include <filesystem>

#include "base/quote.h"
#include "formats/encode.h"
#include "formats/kind.h"
#include "formats/palette.h"
#include "python/src/arguments.h"
#include "python/src/commands.h"
#include "python/src/direct.h"
#include "python/src/kit_files.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {
namespace {

// The test is for a null handle, not for an empty dict: empty keywords pass through as they are,
// and only a null one is replaced.
py::dict options_of(const py::kwargs& options) {
  return options ? py::dict(options) : py::dict();
}

// A picture as png-to-cel reads it (pcx-to-cel's reading for a PCX).
Picture kit_picture_of(const InputBytes& in, const CallOptions& o, bool pcx, Warnings& w) {
  formats::LoadedRaster r =
      pcx ? load_pcx(in, o.settings, w) : load_raster(in, o.settings, 65535, kCelSize, w);
  // load_raster is given the 65535 limit, but load_pcx takes none, so a PCX's sides are tested
  // here, before kit_picture gets them.
  if (pcx && (r.raster.width > 65535 || r.raster.height > 65535)) {
    converting([&] {
      celconv::fail(in.name(), "a " + std::to_string(r.raster.width) + " x " +
                                   std::to_string(r.raster.height) + " picture; " + kCelSize);
    });
  }
  return picture_from(kit_picture(std::move(r), in.name(), o, nullptr, kCelColours, w));
}

// command chooses the options call_options works by and pcx chooses the loader, so a caller has to
// pass the two to match.
Picture read_picture_as(py::handle source, const char* command, bool pcx,
                        const py::kwargs& options) {
  Warnings w;
  const CallOptions o = call_options(command, options_of(options), w);
  const InputBytes in(source, o.settings.max_pixels);
  // Warnings raised while decoding are only gathered in w; they are emitted after unlocked has
  // returned and the picture is whole.
  Picture p = unlocked([&] { return kit_picture_of(in, o, pcx, w); });
  w.emit();
  return p;
}

Palette read_swatch(py::handle source) {
  Warnings w;
  const CallOptions o = call_options("png-to-pal", py::dict(), w);
  const InputBytes in(source, o.settings.max_pixels);
  // Palette copies the 768 levels within this statement, so it does not depend on a temporary
  // result that ends with it.
  const Palette p(swatch_palette(in, o.settings, w).data());
  w.emit();
  return p;
}

Palette read_palette(py::handle source, const py::kwargs& options) {
  Warnings w;
  py::dict given = options_of(options);
  // The form is what a file is written as; read_palette gives the levels.
  if (given.contains("form")) given.attr("pop")("form");
  const CallOptions o = call_options("pal-convert", given, w);
  const InputBytes in(source, o.settings.max_pixels);
  // settings.levels decides how a bare 768 bytes are taken, where read passes kGuess.
  const Palette p(load_palette(in, o.settings.levels, o.settings.max_pixels, w).levels.data());
  w.emit();
  return p;
}

// The picture as its 8-bit indexed PNG would be read: its indices and its
// palette in 8-bit channels, its colours then found in the palette.
Picture remap(PictureArg picture, py::object palette, bool nearest, py::object original) {
  // None would leave the option out, and the picture come back as it was.
  if (palette.is_none()) {
    wrong_kind("palette", "a Palette, a palette file's bytes or its path", palette);
  }
  Warnings w;
  // The arguments are put into a dict as if they were png_to_cel's keywords, so that call_options
  // handles them as it does for the readers.
  py::dict given;
  given["palette"] = palette;
  given["nearest"] = nearest;
  given["original"] = original;
  const CallOptions o = call_options("png-to-cel", given, w);
  formats::LoadedRaster r;
  // picture_of returns a picture by value, so the work is done on that and the caller's picture
  // keeps its indices and palette.
  r.raster = formats::raster_of(picture_of(picture));
  Picture p = picture_from(kit_picture(std::move(r), "<bytes>", o, nullptr, kCelColours, w));
  w.emit();
  return p;
}

py::object write_palette(py::handle palette, py::object path, py::object form) {
  // The form told by an ending the converter does not know would be the
  // kit's PAL whatever the name says (a JASC palette is .pal too).
  if (form.is_none() && !path.is_none()) {
    const std::string name = path_string(path);
    // extension() gives the last dot and what follows, so "a.b.PAL" becomes ".pal" below. A name
    // that is only ".pal" has no extension by its rules, and is refused unless a form is given.
    std::string ending = std::filesystem::path(name).extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of a non-ASCII name can be where char is signed.
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending != ".pal" && ending != ".gpl" && ending != ".png") {
      throw py::value_error(base::quote(name) +
                            ": write_palette tells the form by the ending .pal (the kit's), .gpl "
                            "(GIMP) or .png (a swatch); form= names any other");
    }
  }
  Warnings w;
  py::dict given;
  given["form"] = form;
  const CallOptions o = call_options("pal-convert", given, w);
  // The levels are copied and checked before anything is written, so a level above 63 leaves a
  // file already at path as it was.
  const PaletteBytes levels = palette_arg(palette);
  formats::Palette kit;
  std::copy(levels.begin(), levels.end(), kit.begin());
  const Output out = output_to(path, "out");
  return written(
      path,
      palette_file(out, formats::palette_of_levels(kit, "the kit's 768 bytes of 6-bit levels"),
                   o.settings.form));
}

py::object write_pcx(PictureArg picture, py::object path) {
  const Output out = output_to(path, "out.pcx");
  // The encoding is an argument of written and so is finished first; if it fails, written is never
  // called.
  return written(path, converting([&] {
                   return celconv::value_or_fail(out.name,
                                                 formats::encode_pcx(picture_of(picture)));
                 }));
}

// The palette of a palette file: a bare 768 bytes as the kit's PAL when its
// levels are 6-bit, as 8-bit levels when a byte says so.
Palette palette_file_levels(const InputBytes& in, Warnings& w) {
  // The kit's strict reading comes first and its failure is not reported. load_palette then
  // decides, and its error is the one the caller sees.
  formats::Result<formats::Palette> kit = formats::palette::decode(in.bytes());
  if (kit) return Palette(kit.value().data());
  return Palette(
      load_palette(in, formats::RawLevels::kGuess, formats::kDefaultMaxPixels, w).levels.data());
}

py::object read_any(py::handle source) {
  Warnings w;
  const CallOptions o = call_options("png-to-cel", py::dict(), w);
  const InputBytes in(source, o.settings.max_pixels);
  const formats::Result<formats::Kind> kind = formats::identify(in.bytes());
  py::object result;
  // What no test names is offered to the palette reader, which takes forms
  // no first bytes tell (read_palette reads them, so read does too), and
  // else read as a picture, whose reader says what it takes.
  if (!kind && !in.bytes().empty()) {
    // Kept apart from w, so that a failed try as a palette leaves no warnings behind for the
    // picture that is read next. Empty input skips the try and goes straight to the picture
    // reader.
    Warnings palette_warnings;
    try {
      const Palette p(
          load_palette(in, formats::RawLevels::kGuess, o.settings.max_pixels, palette_warnings)
              .levels.data());
      palette_warnings.emit();
      return py::cast(p);
    } catch (const py::value_error&) {
      // Not a palette either: the picture reader's message says what is read.
    }
  }
  // An unknown kind gets this far only when the palette reader refused it or the input is empty.
  // Each later use of kind.value() is guarded by kind, since a failed result holds no value.
  if (!kind || formats::is_picture(kind.value())) {
    const bool pcx = kind && kind.value() == formats::Kind::kPcx;
    // A CEL is decoded directly, without the options; any other picture goes through
    // kit_picture_of, as in read_picture.
    result = py::cast(kind && kind.value() == formats::Kind::kCel ? picture_from(decode_cel(in))
                                                                  : kit_picture_of(in, o, pcx, w));
  } else if (formats::is_sprite_set(kind.value())) {
    result = sprite_list(in.name(), load_sprites(in, o.settings.max_pixels));
  } else {
    // What is neither a picture nor a sprite set is taken for a palette file.
    result = py::cast(palette_file_levels(in, w));
  }
  w.emit();
  return result;
}

}  // namespace

// Only read_picture, read_pcx and read_palette collect free keywords, through their last
// parameter. The others have fixed parameters, and pybind11 itself answers an unknown keyword with
// a TypeError.
void bind_readers(py::module_& m) {
  m.def(
      "read_picture",
      [](py::handle source, const py::kwargs& options) {
        // With false the loader tells the format by content, so a PCX is read here too; read_pcx
        // passes true and goes straight to load_pcx.
        return read_picture_as(source, "png-to-cel", false, options);
      },
      "source"_a,
      "A picture of any format the loader reads (PNG, GIF, BMP, PCX, CEL), told by its "
      "content, as png-to-cel reads it: an indexed picture keeps its indices and palette, any "
      "other of at most 256 colours gets a palette of its colours. Options as png_to_cel's: "
      "palette= (a path, a Palette or a palette file's bytes), nearest=True, opaque_zero=True, "
      "levels=, max_pixels=. ValueError for a bad file, UserWarning for what the reader had to "
      "assume or the colours moved.");
  m.def(
      "read_pcx",
      [](py::handle source, const py::kwargs& options) {
        return read_picture_as(source, "pcx-to-cel", true, options);
      },
      "source"_a, "A PCX picture of any depth, as pcx-to-cel reads it; options as read_picture's.");
  m.def("read_swatch", &read_swatch, "source"_a,
        "The palette of a swatch picture, as png-to-pal reads it.");
  m.def("read_palette", &read_palette, "source"_a,
        "A palette file of any form the loader reads (the kit's 6-bit PAL, 8-bit 768 bytes, "
        "GIMP .gpl, JASC-PAL, a swatch picture, the palette of a CEL, PCX or indexed picture), "
        "as pal-convert reads it; levels=8 reads a bare 768-byte file as 8-bit levels.");
  m.def("remap", &remap, "picture"_a, "palette"_a, "nearest"_a = false, "original"_a = py::none(),
        "The picture in another palette (a Palette, a palette file's bytes or its path), its "
        "colours found there as png-to-cel --palette finds them: an index that already shows "
        "the right colour is kept, any other pixel takes the entry of its colour. A colour the "
        "palette lacks is a ValueError naming the first such pixel, unless nearest=True moves "
        "it to the nearest colour. original= (a Picture, or the CEL, RSD or picture file it "
        "was edited from) keeps the original's index wherever a pixel still shows the "
        "original's colour at its place; without it, a colour the palette holds in several "
        "entries is a UserWarning naming them.");
  m.def("write_palette", &write_palette, "palette"_a, "path"_a = py::none(), "form"_a = py::none(),
        "The palette as a palette file of the form given ('kit', '8bit', 'gpl', 'jasc' or "
        "'swatch'; by default told by the path's ending, .pal, .gpl or .png, as pal-convert "
        "tells it, any other a ValueError), to path (replaced whole or not at all), or its "
        "bytes (the kit's PAL without a form).");
  m.def("write_pcx", &write_pcx, "picture"_a, "path"_a = py::none(),
        "The picture as an 8-bit PCX, as cel-to-pcx writes it; to path, or its bytes.");
  // read takes no options; a picture to be fitted to a palette, or a palette read with levels=,
  // goes through read_picture or read_palette.
  m.def("read", &read_any, "source"_a,
        "Any file the loader reads, its kind told from its content (formats' one kind test): a "
        "CEL, PCX, PNG, GIF or BMP picture gives a Picture; a palette file of any form (the "
        "kit's PAL, 768 bytes of 8-bit levels, GIMP, JASC-PAL) a Palette; an RSD set a list of "
        "SPRITE. source is a path or the file's bytes.");
}

}  // namespace rasterkit_py
