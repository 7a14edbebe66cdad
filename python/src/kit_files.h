// The converter's readers and writers of the kit's own files (CEL, PAL, RSD)
// and of pictures, on paths or bytes, with Python's exceptions. Pictures and
// palettes of other programs are read through the loader (readers.cpp).
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "python/src/pictures.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/picture.h"

namespace rasterkit_py {

Picture picture_from(const celconv::Picture& picture);
Picture picture_from(celconv::Picture&& picture);  // its pixels taken, not copied
celconv::Picture picture_of(const Picture& picture);
// An RSD's records as a list of SPRITE, each holding a copy of its pixels.
pybind11::list sprite_list(const std::string& name, const std::vector<celconv::Sprite>& records);

pybind11::bytes bytes_of(const std::vector<std::uint8_t>& bytes);
// What a writer gives: the bytes without a path (None); with one, nothing,
// the bytes written there whole or not at all, as the converter writes.
pybind11::object written(pybind11::object path, const std::vector<std::uint8_t>& bytes);

// The ending of a picture's path, lowercased, when it names a format pictures
// are written in (.png, .gif, .bmp); else the ValueError saying so, so that
// no file gets bytes of another kind than its name says. (The converter's
// commands, and their functions, write PNG for any other ending, as their
// command line always has.)
std::string require_picture_ending(const std::string& name, const char* writer);

void bind_kit_files(pybind11::module_& m);

}  // namespace rasterkit_py
