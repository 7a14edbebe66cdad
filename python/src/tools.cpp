// The tools as functions, on pictures in memory or on files.
#include "python/src/tools.h"

#include <pybind11/pybind11.h>

#include <cstring>
#include <string>

#include "pc/colour.h"
#include "python/src/pictures.h"
#include "tools/convert/picture.h"
#include "tools/convert/png_files.h"
#include "tools/convert/png_pictures.h"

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

}  // namespace

void bind_tools(py::module_& m) {
  m.def("remap", &remap, "picture"_a, "palette"_a,
        "The picture in another palette: each pixel becomes the first entry of palette (a "
        "Palette or 768 bytes) that shows the same colour, as celconv dir-to-rsd --palette "
        "finds a PNG's colours; ValueError naming the first pixel whose colour palette lacks.");
}

}  // namespace rasterkit_py
