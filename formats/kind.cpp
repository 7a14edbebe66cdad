/*
 * Sorts raw bytes into a kind by running the format tests one after another, the first match
 * winning, and turns kinds into words and groups for callers. When every test fails, the bytes are
 * compared once more with the start of the RSD, PNG and GIF signatures, so that the error can say
 * a file was cut off. Nothing is kept between calls.
 */
#include "formats/kind.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/bmp.h"
#include "formats/cel.h"
#include "formats/gif_header.h"
#include "formats/palette.h"
#include "formats/palette_text.h"
#include "formats/pcx.h"
#include "formats/png_header.h"
#include "formats/rsd.h"

namespace formats {
namespace {

// True when the bytes are shorter than `signature` and the start of it.
bool cut_short(std::span<const std::uint8_t> bytes, const void* signature, std::size_t size) {
  // Compares only the bytes there are. No bytes at all would match any signature, so identify
  // turns empty input away first.
  return bytes.size() < size && std::memcmp(bytes.data(), signature, bytes.size()) == 0;
}

// Names the signature that the bytes begin, cut short; nothing if none.
const char* cut_signature(std::span<const std::uint8_t> b) {
  if (cut_short(b, rsd::kSignature, rsd::kSignatureSize)) return "an RSD signature";
  if (cut_short(b, png::kSignature, png::kSignatureSize)) return "a PNG signature";
  // Both versions are tried because they part at the fifth byte: "GIF8" begins either, "GIF89"
  // only the second.
  if (cut_short(b, "GIF87a", gif::kSignatureSize) || cut_short(b, "GIF89a", gif::kSignatureSize)) {
    return "a GIF signature";
  }
  return nullptr;
}

}  // namespace

Result<Kind> identify(std::span<const std::uint8_t> b) {
  if (b.empty()) return Error{"is empty"};
  if (rsd::has_signature(b)) return Kind::kRsd;
  if (cel::looks_like(b)) return Kind::kCel;
  if (png::looks_like(b)) return Kind::kPng;
  if (gif::looks_like(b)) return Kind::kGif;
  if (looks_like_gpl(b)) return Kind::kGimpPalette;
  if (looks_like_jasc(b)) return Kind::kJascPalette;
  // Goes by length, so it stands after the signature tests: a PNG of exactly 768 bytes is still a
  // PNG.
  if (palette::looks_like_bare(b)) return Kind::kBarePalette;
  if (pcx::looks_like(b)) return Kind::kPcx;
  if (bmp::looks_like(b)) return Kind::kBmp;
  std::string why =
      "not a CEL, PCX, RSD or PAL file, nor a PNG, GIF or BMP picture, nor a GIMP or JASC-PAL "
      "palette";
  // For the three bytes "GIF" the message ends "its 3 bytes are the beginning of a GIF signature,
  // cut off".
  if (const char* cut = cut_signature(b)) {
    why += ": its " + std::to_string(b.size()) + (b.size() == 1 ? " byte is" : " bytes are") +
           " the beginning of " + cut + ", cut off";
  }
  return Error{why};
}

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::kCel:
      return "CEL picture";
    case Kind::kRsd:
      return "RSD sprite set";
    case Kind::kPcx:
      return "PCX picture";
    case Kind::kPng:
      return "PNG picture";
    case Kind::kGif:
      return "GIF picture";
    case Kind::kBmp:
      return "BMP picture";
    case Kind::kBarePalette:
      return "bare palette";
    case Kind::kGimpPalette:
      return "GIMP palette";
    case Kind::kJascPalette:
      return "JASC-PAL palette";
  }
  // Reached only by a value outside the enumerators; with no default above, compilers can warn of
  // a kind left out.
  return "file";
}

const char* format_name(Kind kind) {
  switch (kind) {
    case Kind::kCel:
      return "CEL";
    case Kind::kRsd:
      return "RSD";
    case Kind::kPcx:
      return "PCX";
    case Kind::kPng:
      return "PNG";
    case Kind::kGif:
      return "GIF";
    case Kind::kBmp:
      return "BMP";
    case Kind::kBarePalette:
      return "PAL";
    case Kind::kGimpPalette:
      return "GPL";
    case Kind::kJascPalette:
      return "JASC-PAL";
  }
  return "unknown";
}

// load_raster refuses any kind left out here.
bool is_picture(Kind kind) {
  return kind == Kind::kCel || kind == Kind::kPcx || kind == Kind::kPng || kind == Kind::kGif ||
         kind == Kind::kBmp;
}

bool is_palette(Kind kind) {
  return kind == Kind::kBarePalette || kind == Kind::kGimpPalette || kind == Kind::kJascPalette;
}

bool is_sprite_set(Kind kind) {
  return kind == Kind::kRsd;
}

}  // namespace formats
