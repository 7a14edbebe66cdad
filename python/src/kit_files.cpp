// read_* and write_* for every kind of file the converter knows. Reads and
// writes go through the converter's own pieces, so that a file is read as
// the converter reads it and written, whole or not at all, as it writes it;
// without a path a writer gives the file's bytes instead.
#include "python/src/kit_files.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/colour.h"
#include "base/quote.h"
#include "formats/cel.h"
#include "formats/encode.h"
#include "formats/palette.h"
#include "formats/rsd.h"
#include "formats/swatch.h"
#include "python/src/arguments.h"
#include "python/src/sources.h"
#include "python/src/sprites.h"
#include "tools/convert/file_info.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/output_file.h"
#include "tools/convert/pictures.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {

// Turns Python arguments into converter calls and the results back into Python objects. A reader
// wraps its argument in a Source, a small *_from helper picks the path or the bytes route, and
// picture_from or sprite_list builds the Python value. A writer first encodes the whole file in
// memory, then written() either hands back the bytes or stores them at the path. Because encoding
// comes first, an encoding failure happens before any output is opened. Converter calls that can
// fail run inside converting().
Picture picture_from(const celconv::Picture& picture) {
  Picture p(picture.width, picture.height);
  // An empty vector may give a null data(), which memcpy must not be handed even for 0 bytes.
  // Otherwise picture.pixels has to hold at least width x height bytes.
  if (p.pixel_count() > 0) std::memcpy(p.pixels(), picture.pixels.data(), p.pixel_count());
  // palette() acts as a view of the picture's own levels, so setting through it changes p itself.
  p.palette().set(picture.palette.data());
  return p;
}

Picture picture_from(celconv::Picture&& picture) {
  Picture p(picture.width, picture.height, std::move(picture.pixels));
  p.palette().set(picture.palette.data());
  return p;
}

celconv::Picture picture_of(const Picture& picture) {
  // Its palette's buffer is writable, so a level of 64 may have been put
  // there; no file is written with one, as no reader takes it.
  require_levels(picture.palette().data());
  celconv::Picture p;
  p.width = picture.width();
  p.height = picture.height();
  p.pixels.assign(picture.pixels(), picture.pixels() + picture.pixel_count());
  std::memcpy(p.palette.data(), picture.palette().data(), kPaletteBytes);
  return p;
}

namespace {

// A path is left to the converter to open and read; bytes already in memory go straight to the
// decoder, with the source's name alongside. The callers run this helper and its two siblings
// inside converting().
celconv::Picture cel_from(const Source& in) {
  return in.is_path() ? celconv::read_cel(in.name()) : celconv::decode_cel(in.name(), in.bytes());
}

celconv::Palette pal_from(const Source& in) {
  return in.is_path() ? celconv::read_pal(in.name()) : celconv::decode_pal(in.name(), in.bytes());
}

std::vector<celconv::Sprite> rsd_from(const Source& in) {
  return in.is_path() ? celconv::read_rsd(in.name()) : celconv::decode_rsd(in.name(), in.bytes());
}

}  // namespace

// The converter holds a set as records that own their pixels; the module
// hands out the library's sprites.
py::list sprite_list(const std::string& name, const std::vector<celconv::Sprite>& records) {
  py::list list;
  for (const celconv::Sprite& r : records) {
    auto sprite = std::make_unique<Sprite>();
    if (!sprite->s.allocate(static_cast<std::uint8_t>(r.width),
                            static_cast<std::uint8_t>(r.height))) {
      converting([&] { celconv::fail(name, "not enough memory for its sprites"); });
    }
    std::copy(r.pixels.begin(), r.pixels.end(), sprite->s.spr);
    list.append(py::cast(std::move(sprite)));
  }
  return list;
}

py::bytes bytes_of(const std::vector<std::uint8_t>& bytes) {
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

namespace {

// Writes `bytes` to the path, as the converter writes its outputs.
void write_bytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  unlocked([&] {
    celconv::write_output(name, [&](base::FileReplacement& out) {
      celconv::write_or_fail(out, name, bytes.data(), bytes.size());
    });
  });
}

}  // namespace

std::string require_picture_ending(const std::string& name, const char* writer) {
  std::string ending = std::filesystem::path(name).extension().string();
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ending != ".png" && ending != ".gif" && ending != ".bmp") {
    throw py::value_error(base::quote(name) + ": " + writer +
                          " writes PNG, GIF and BMP, told by the ending .png, .gif or .bmp");
  }
  return ending;
}

// What a writer gives: the bytes without a path, nothing with one.
py::object written(py::object path, const std::vector<std::uint8_t>& bytes) {
  // None is tested before path_string sees the argument. The bytes are complete by now, so the one
  // step left that can fail on the file side is the writing.
  if (path.is_none()) return bytes_of(bytes);
  write_bytes(path_string(path), bytes);
  return py::none();
}

namespace {

// The name handed to the encoders when there is no path. It is never opened as a file, because
// written() looks at the path itself and not at this name.
constexpr const char* kInMemory = "<bytes>";

// Called before encoding, so an argument that path_string refuses is reported before that work is
// done.
std::string output_name(py::object path) {
  return path.is_none() ? kInMemory : path_string(path);
}

// The picture as write_picture writes it: the format told by the name's
// ending (picture_name has made sure it tells one).
std::vector<std::uint8_t> picture_bytes(const std::string& name, const Picture& picture) {
  return unlocked([&] { return celconv::encode_picture(name, picture_of(picture), {}); });
}

// The name write_picture's format is told from: the path, whose ending must
// be one of the formats (no file gets bytes of another kind than its name
// says), or "picture." and the format asked for.
std::string picture_name(py::object path, py::object format) {
  std::string word;
  if (!format.is_none()) {
    if (!py::isinstance<py::str>(format)) wrong_kind("format", "a str", format);
    word = format.cast<std::string>();
    if (!formats::picture_format_named(word)) {
      throw py::value_error("format is 'png', 'gif' or 'bmp', not " + base::quote(word));
    }
  }
  if (path.is_none()) return "picture." + (word.empty() ? std::string("png") : word);
  const std::string name = path_string(path);
  const std::string ending = require_picture_ending(name, "write_picture");
  if (!word.empty() && ending != "." + word) {
    throw py::value_error(base::quote(name) + ": format " + base::quote(word) +
                          " is not what the ending " + ending + " says");
  }
  return name;
}

// The sprites are only read, so one may stand in the list many times (a
// tile repeated in a set).
std::vector<std::uint8_t> rsd_bytes(const std::string& name, py::list sprites) {
  std::vector<formats::rsd::Record> records;
  std::size_t i = 0;
  for (py::handle item : sprites) {
    const std::string what = "sprites[" + std::to_string(i++) + "]";
    const rasterlib::SPRITE& s = instance_arg<Sprite>(item, what.c_str(), "a SPRITE").s;
    const auto width = static_cast<unsigned>(s.get_width());
    const auto height = static_cast<unsigned>(s.get_height());
    records.push_back({width, height, {s.spr, s.spr ? std::size_t{width} * height : 0}});
  }
  return converting([&] { return celconv::value_or_fail(name, formats::rsd::encode(records)); });
}

}  // namespace

void bind_kit_files(py::module_& m) {
  m.def(
      "read_cel",
      [](py::object source) {
        const Source in(source);
        return picture_from(unlocked([&] { return cel_from(in); }));
      },
      "source"_a,
      "A CEL picture with its palette, as the converter reads it: 8-bit uncompressed, levels "
      "0-63, no shorter than its picture.");
  m.def(
      "read_pal",
      [](py::object source) {
        const Source in(source);
        return Palette(converting([&] { return pal_from(in); }).data());
      },
      "source"_a, "A PAL file: exactly 768 bytes of 6-bit levels.");
  m.def(
      "read_rsd",
      [](py::object source) {
        const Source in(source);
        return sprite_list(in.name(), converting([&] { return rsd_from(in); }));
      },
      "source"_a, "An RSD sprite set, as a list of SPRITE.");

  m.def(
      "write_cel",
      [](PictureArg picture, py::object path) {
        const std::string name = output_name(path);
        return written(path, converting([&] {
                         return celconv::value_or_fail(name,
                                                       formats::cel::encode(picture_of(picture)));
                       }));
      },
      "picture"_a, "path"_a = py::none(),
      "The picture as a CEL file: written to path (replacing a file there whole or not at all, "
      "as the converter does) or, without a path, returned as bytes.");
  m.def(
      "write_picture",
      [](PictureArg picture, py::object path, py::object format) {
        const std::string name = picture_name(path, format);
        return written(path, picture_bytes(name, picture));
      },
      "picture"_a, "path"_a = py::none(), "format"_a = py::none(),
      "The picture as the converter writes pictures: PNG, GIF or BMP, 8-bit indexed with its "
      "palette in 8-bit channels. The format is told by the path's ending (.png, .gif or .bmp, "
      "any other a ValueError) or, without a path, named by format ('png', the default, 'gif' "
      "or 'bmp'); a format that is not the path's ending is a ValueError.");
  m.def(
      "write_pal",
      [](py::object palette, py::object path) {
        formats::Palette levels;
        const PaletteBytes given = palette_arg(palette);
        std::memcpy(levels.data(), given.data(), kPaletteBytes);
        return written(path, formats::palette::encode(levels));
      },
      "palette"_a, "path"_a = py::none(), "The palette as a PAL file; to path, or as bytes.");
  m.def(
      "write_rsd",
      [](SpriteListArg sprites, py::object path) {
        return written(path, rsd_bytes(output_name(path), sprites));
      },
      "sprites"_a, "path"_a = py::none(),
      "The sprites as an RSD set (at most 32,767, none with a size but no block); to path, or "
      "as bytes.");
  m.def(
      "swatch",
      [](py::object palette) {
        formats::Palette levels;
        const PaletteBytes given = palette_arg(palette);
        std::memcpy(levels.data(), given.data(), kPaletteBytes);
        return picture_from(formats::swatch(levels));
      },
      "palette"_a,
      "The palette's swatch, as pal-to-png draws it: 256 x 256 pixels, 16 x 16 cells of 16 x 16, "
      "entry k in row k / 16, column k % 16.");
}

}  // namespace rasterkit_py
