// read_* and write_* for every kind of file the converter knows. Reads and
// writes go through the converter's own pieces, so that a file is read as
// the converter reads it and written, whole or not at all, as it writes it;
// without a path a writer gives the file's bytes instead.
#include "python/src/kit_files.h"

#include <pybind11/pybind11.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/quote.h"
#include "formats/cel.h"
#include "formats/palette.h"
#include "formats/png.h"
#include "formats/rsd.h"
#include "pc/colour.h"
#include "python/src/sources.h"
#include "python/src/sprites.h"
#include "tools/convert/file_info.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/output_file.h"
#include "tools/convert/png_pictures.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {

Picture picture_from(const celconv::Picture& picture) {
  Picture p(picture.width, picture.height);
  if (p.pixel_count() > 0) std::memcpy(p.pixels(), picture.pixels.data(), p.pixel_count());
  p.palette().set(picture.palette.data());
  return p;
}

celconv::Picture picture_of(const Picture& picture) {
  celconv::Picture p;
  p.width = picture.width();
  p.height = picture.height();
  p.pixels.assign(picture.pixels(), picture.pixels() + picture.pixel_count());
  std::memcpy(p.palette.data(), picture.palette().data(), kPaletteBytes);
  return p;
}

celconv::Picture cel_from(const Source& in) {
  return in.is_path() ? celconv::read_cel(in.name()) : celconv::decode_cel(in.name(), in.bytes());
}

celconv::PcxPicture pcx_from(const Source& in) {
  std::string warning;
  celconv::PcxPicture pcx = in.is_path() ? celconv::read_pcx(in.name(), &warning)
                                         : celconv::decode_pcx(in.name(), in.bytes(), &warning);
  if (!warning.empty() && PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0) {
    throw py::error_already_set();
  }
  return pcx;
}

celconv::Picture png_picture_from(const Source& in) {
  return in.is_path() ? celconv::read_png_picture(in.name())
                      : celconv::decode_png_picture(in.name(), in.bytes());
}

celconv::Palette pal_from(const Source& in) {
  return in.is_path() ? celconv::read_pal(in.name()) : celconv::decode_pal(in.name(), in.bytes());
}

celconv::Palette swatch_from(const Source& in) {
  return in.is_path() ? celconv::read_swatch(in.name())
                      : celconv::decode_swatch(in.name(), in.bytes());
}

std::vector<rasterlib::SPRITE> rsd_from(const Source& in) {
  return in.is_path() ? celconv::read_rsd(in.name()) : celconv::decode_rsd(in.name(), in.bytes());
}

namespace {

constexpr const char* kInMemory = "<bytes>";

py::bytes bytes_of(const std::vector<std::uint8_t>& bytes) {
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

py::list sprite_list(std::vector<rasterlib::SPRITE>&& sprites) {
  py::list list;
  for (rasterlib::SPRITE& s : sprites) {
    auto sprite = std::make_unique<Sprite>();
    sprite->s = std::move(s);
    list.append(py::cast(std::move(sprite)));
  }
  return list;
}

py::object read_any(py::object source) {
  const Source in(source);
  celconv::FileKind kind = celconv::FileKind::kUnknown;
  bool png = false;
  converting([&] {
    if (in.is_path()) {
      const celconv::Input head = celconv::read_input(in.name(), celconv::kDefaultMaxPixels);
      kind = celconv::kind_of(head.bytes);
      png = formats::png::has_signature(head.bytes);
    } else {
      kind = celconv::kind_of(in.bytes());
      png = formats::png::has_signature(in.bytes());
    }
  });
  switch (kind) {
    case celconv::FileKind::kCel:
      return py::cast(picture_from(converting([&] { return cel_from(in); })));
    case celconv::FileKind::kPcx:
      return py::cast(picture_from(converting([&] { return pcx_from(in); }).picture));
    case celconv::FileKind::kRsd:
      return sprite_list(converting([&] { return rsd_from(in); }));
    case celconv::FileKind::kPal:
      return py::cast(Palette(converting([&] { return pal_from(in); }).data()));
    case celconv::FileKind::kUnknown:
      break;
  }
  if (png) return py::cast(picture_from(converting([&] { return png_picture_from(in); })));
  throw py::value_error(base::quote(in.name()) + ": not a CEL, PCX, RSD, PAL or PNG file");
}

// Writes `bytes` to the path, as the converter writes its outputs.
void write_bytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  converting([&] {
    celconv::write_output(name, [&](base::FileReplacement& out) {
      celconv::write_or_fail(out, name, bytes.data(), bytes.size());
    });
  });
}

// What a writer gives: the bytes without a path, nothing with one.
py::object written(py::object path, const std::vector<std::uint8_t>& bytes) {
  if (path.is_none()) return bytes_of(bytes);
  write_bytes(path_string(path), bytes);
  return py::none();
}

std::string output_name(py::object path) {
  return path.is_none() ? kInMemory : path_string(path);
}

std::vector<std::uint8_t> png_bytes(const std::string& name, const Picture& picture) {
  PaletteBytes levels8;
  for (std::size_t i = 0; i < kPaletteBytes; ++i) {
    levels8[i] = pc::channel_from_level(picture.palette().data()[i]);
  }
  return converting([&] {
    return celconv::value_or_fail(
        name, formats::png::encode_indexed(picture.width(), picture.height(),
                                           {picture.pixels(), picture.pixel_count()}, levels8));
  });
}

std::vector<std::uint8_t> rsd_bytes(const std::string& name, py::list sprites) {
  SpriteArray array(sprites);
  std::vector<formats::rsd::Record> records;
  for (const rasterlib::SPRITE& s : array.sprites()) {
    const auto width = static_cast<unsigned>(s.get_width());
    const auto height = static_cast<unsigned>(s.get_height());
    records.push_back({width, height, {s.spr, s.spr ? std::size_t{width} * height : 0}});
  }
  return converting([&] { return celconv::value_or_fail(name, formats::rsd::encode(records)); });
}

}  // namespace

void bind_kit_files(py::module_& m) {
  m.def(
      "read", [](py::object source) { return read_any(source); }, "source"_a,
      "Reads any file the converter knows, its kind told from its content as celconv info tells "
      "it: a CEL, PCX or PNG picture gives a Picture, a PAL file a Palette, an RSD set a list of "
      "SPRITE. source is a path or the file's bytes. OSError when the file cannot be read, "
      "ValueError when it is not a good file of its kind.");
  m.def(
      "read_cel",
      [](py::object source) {
        const Source in(source);
        return picture_from(converting([&] { return cel_from(in); }));
      },
      "source"_a,
      "A CEL picture with its palette, as the converter reads it: 8-bit uncompressed, levels "
      "0-63, no shorter than its picture.");
  m.def(
      "read_pcx",
      [](py::object source) {
        const Source in(source);
        return picture_from(converting([&] { return pcx_from(in); }).picture);
      },
      "source"_a,
      "A 320 x 200 PCX picture, its palette brought to 6-bit levels as the library reads it. "
      "A palette without its marker is read with a UserWarning saying where it came from.");
  m.def(
      "read_png",
      [](py::object source) {
        const Source in(source);
        return picture_from(converting([&] { return png_picture_from(in); }));
      },
      "source"_a,
      "A PNG picture as png-to-cel reads it: an indexed PNG keeps its indices and palette, "
      "any other of at most 256 colours gets a palette of its colours in increasing red, "
      "green, blue order.");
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
        return sprite_list(converting([&] { return rsd_from(in); }));
      },
      "source"_a, "An RSD sprite set, as a list of SPRITE.");
  m.def(
      "read_swatch",
      [](py::object source) {
        const Source in(source);
        return Palette(converting([&] { return swatch_from(in); }).data());
      },
      "source"_a,
      "The palette of a swatch PNG, as png-to-pal reads it: a square of 16 x 16 cells of one "
      "colour each.");

  m.def(
      "write_cel",
      [](const Picture& picture, py::object path) {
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
      "write_png",
      [](const Picture& picture, py::object path) {
        return written(path, png_bytes(output_name(path), picture));
      },
      "picture"_a, "path"_a = py::none(),
      "The picture as an 8-bit indexed PNG with its palette in 8-bit channels, as cel-to-png "
      "writes it; to path, or returned as bytes.");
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
      [](py::list sprites, py::object path) {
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
        return picture_from(celconv::swatch(levels));
      },
      "palette"_a,
      "The palette's swatch, as pal-to-png draws it: 256 x 256 pixels, 16 x 16 cells of 16 x 16, "
      "entry k in row k / 16, column k % 16.");
}

}  // namespace rasterkit_py
