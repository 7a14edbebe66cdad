// The converter's readers and writers of every kind of file it knows, on
// paths or bytes, with Python's exceptions.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "python/src/pictures.h"
#include "python/src/sources.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/picture.h"

namespace rasterkit_py {

// Each kind read from a source as the converter reads it: a path by its own
// reader, bytes by its decoder. A converter Failure is thrown as it is.
celconv::Picture cel_from(const Source& in);
celconv::PcxPicture pcx_from(const Source& in);  // a warning becomes a Python warning
celconv::Picture png_picture_from(const Source& in);
celconv::Palette pal_from(const Source& in);
celconv::Palette swatch_from(const Source& in);
std::vector<rasterlib::SPRITE> rsd_from(const Source& in);

Picture picture_from(const celconv::Picture& picture);
celconv::Picture picture_of(const Picture& picture);

void bind_kit_files(pybind11::module_& m);

}  // namespace rasterkit_py
