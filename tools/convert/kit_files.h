// The kit's own files as the converter reads and writes them: CEL pictures,
// 320 x 200 PCX pictures, bare PAL palettes and RSD sprite sets. Every reader
// checks the whole file before anything is converted and says precisely what
// it refuses; every writer goes through a temporary (output_file.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rasterlib/rasterlib.h"
#include "tools/convert/picture.h"

namespace celconv {

// The largest side a CEL file's 16-bit width and height fields hold. The
// library's sprites hold at most 255 (kSpriteSide).
inline constexpr unsigned kCelSide = 65535;
inline constexpr unsigned kSpriteSide = 255;

// An 8-bit uncompressed CEL with a palette of 6-bit levels, no shorter than
// its picture (bytes after the picture are ignored).
Picture read_cel(const std::string& name);
void write_cel(const std::string& name, const Picture& picture);

// The fields of a PCX header that decide whether the library can decode it.
struct PcxHeader {
  std::uint8_t manufacturer, version, encoding, bits_per_pixel;
  std::uint16_t xmin, ymin, xmax, ymax, hdpi, vdpi;
  std::uint8_t planes;
  std::uint16_t bytes_per_line, palette_type;
};
inline constexpr std::size_t kPcxHeaderBytes = 128;
inline constexpr std::uint8_t kPcxManufacturer = 0x0A;
inline constexpr std::uint8_t kPcxPaletteMarker = 0x0C;  // just before the last 768 bytes
PcxHeader pcx_header(const std::uint8_t* bytes);
// True for a run-length-encoded 320 x 200 picture of 8 bits in one plane.
bool pcx_is_readable(const PcxHeader& h);

// A 320 x 200 PCX picture, its palette as the library reads it (each 8-bit
// level divided by 4) and as the file holds it.
struct PcxPicture {
  Picture picture;
  Palette levels8{};
};
PcxPicture read_pcx(const std::string& name);

// A PAL file: exactly 768 bytes of 6-bit levels.
Palette read_pal(const std::string& name);
void write_pal(const std::string& name, const Palette& palette);

// Where each sprite of an RSD file lies, from its signature and count.
struct RsdLayout {
  std::int16_t count = 0;
  struct Record {
    unsigned width, height;
    std::size_t offset;  // of its pixels
  };
  std::vector<Record> records;
  std::size_t length = 0;  // bytes the records take, from the start of the file
};
inline constexpr std::size_t kRsdHeaderBytes = 14;
// The layout of `bytes`, or a Failure naming `name` and where the file ends.
RsdLayout rsd_layout(const std::string& name, const std::vector<std::uint8_t>& bytes);

std::vector<rasterlib::SPRITE> read_rsd(const std::string& name);
// At most 32,767 sprites, each at most kSpriteSide on a side.
void write_rsd(const std::string& name, const std::vector<rasterlib::SPRITE>& sprites);
inline constexpr std::size_t kRsdMaxSprites = 32767;

// Throws unless every level of `palette` is at most 63; `what` says whose
// palette it is.
void check_levels(const std::string& name, const std::uint8_t* palette, const char* what);

}  // namespace celconv
