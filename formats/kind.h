// Which kind of file some bytes are, told from their content alone: the one
// test every front end asks (the converter, the viewer, the page, Python),
// so that they all agree on what a file is before they decode it.
//
//   formats::Result<formats::Kind> k = formats::identify(bytes);
//   if (!k) report(name + ": " + k.message());    // "is empty", or what is read
//   else if (formats::is_picture(k.value())) ...
//
// The tests, in this order, each the first bytes a format shows:
//
//   RSD            "SAVEtheB52s" and its zero byte (rsd.h)
//   CEL            the magic 0x9119, little-endian (cel.h)
//   PNG            its 8-byte signature (png_header.h)
//   GIF            "GIF87a" or "GIF89a" (gif_header.h)
//   GIMP palette   "GIMP Palette" on the first line (palette_text.h)
//   JASC-PAL       "JASC-PAL" on the first line
//   bare palette   exactly 768 bytes (palette.h): before PCX and BMP, whose
//                  one or two bytes a palette may well begin with; whether
//                  its levels are 6-bit or 8-bit is decode_raw's to say
//   PCX            the manufacturer byte 0Ah, any size and depth (pcx.h)
//   BMP            "BM" (bmp.h)
//
// A kind names where the bytes belong, not that they are whole: a CEL cut
// off after its magic is still a CEL, and its decoder says what is missing.
// A palette swatch is a PNG (or any picture) and is told by its cells.
#pragma once

#include <cstdint>
#include <span>

#include "formats/result.h"

namespace formats {

enum class Kind {
  kCel,
  kRsd,
  kPcx,
  kPng,
  kGif,
  kBmp,
  kBarePalette,  // 768 bytes: the kit's 6-bit levels or 8-bit ones
  kGimpPalette,
  kJascPalette,
};

// Fails for bytes of no kind read: "is empty" for no bytes, and otherwise a
// message that lists what is read (and says so when the bytes are the
// beginning of a signature cut short).
Result<Kind> identify(std::span<const std::uint8_t> bytes);

// "CEL picture", "RSD sprite set", "PCX picture", "PNG picture", "GIF
// picture", "BMP picture", "bare palette", "GIMP palette", "JASC-PAL palette".
const char* kind_name(Kind kind);
// The format alone, as info prints it: "CEL", "RSD", ..., "PAL", "GPL", "JASC-PAL".
const char* format_name(Kind kind);

// Pictures: CEL, PCX, PNG, GIF, BMP (each also gives a palette: its own).
bool is_picture(Kind kind);
// Files that are palettes and nothing else: bare, GIMP, JASC-PAL.
bool is_palette(Kind kind);
// RSD.
bool is_sprite_set(Kind kind);

}  // namespace formats
