// PCX pictures of the one shape the kit reads: 320 x 200 pixels of 8 bits in
// one plane, run-length encoded, with a palette of 8-bit levels at the end.
//
//   offset      size  field
//        0         1  manufacturer 0Ah
//        1         1  version
//        2         1  encoding, 1 = run-length
//        3         1  bits per pixel (8)
//        4         8  window xmin, ymin, xmax, ymax (0, 0, 319, 199)
//       12         4  resolution, horizontal and vertical dpi
//       65         1  planes (1)
//       66         2  bytes per line (320)
//       68         2  palette type
//      128       ...  pixels, one run-length-encoded stream: a byte C0h-FFh
//                     repeats the next byte (count & 3Fh) times, any other
//                     byte is one pixel; pixel k is byte k of the frame
//   end - 769      1  palette marker 0Ch
//   end - 768    768  palette: 256 red, green, blue triples of 8-bit levels
//
// The palette is the file's last 768 bytes. A file whose marker is missing
// still has last 768 bytes, but nothing says that they are a palette rather
// than the end of the pixels; palette_source tells the two apart.
//
//   looks_like(bytes)       begins with the manufacturer byte 0Ah
//   read_header(bytes)      the header fields (manufacturer checked)
//   describes_screen(h)     the header of the one shape decoded
//   check(bytes)            header, shape and a length that holds a palette
//   palette_source(bytes)   whether the marker precedes the last 768 bytes
//   dac_levels(levels8)     8-bit levels to the DAC's 6 (divided by 4)
//   PixelDecoder            the pixel stream into a 64,000-byte frame, fed in
//                           pieces, for readers that take a file in blocks
//   decode_pixels(data, f)  the same for a stream wholly in memory
//   decode(bytes)           a whole checked picture and both its palettes
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/mode13h.h"
#include "formats/picture.h"
#include "formats/result.h"

namespace formats::pcx {

inline constexpr std::size_t kHeaderSize = 128;
inline constexpr std::uint8_t kManufacturer = 0x0A;
inline constexpr std::uint8_t kEncodingRunLength = 1;
inline constexpr std::uint8_t kBitsPerPixel = 8;
inline constexpr std::uint8_t kPlanes = 1;
inline constexpr std::uint8_t kPaletteMarker = 0x0C;
inline constexpr std::size_t kPaletteSize = base::kPaletteBytes;
// The smallest file that holds a header and a palette.
inline constexpr std::size_t kMinimumSize = kHeaderSize + kPaletteSize;

inline constexpr std::uint8_t kRunFlags = 0xC0;  // both top bits: a run
inline constexpr std::uint8_t kRunCount = 0x3F;  // the run's length
inline constexpr std::uint8_t kPastEnd = 0xFF;   // what a byte past the end decodes as

inline constexpr std::size_t kFrameBytes = base::kScreenBytes;

// Where the header keeps the fields that pictures of other shapes need.
inline constexpr std::size_t kWindowOffset = 4;  // xmin, ymin, xmax, ymax
inline constexpr std::size_t kHeaderPaletteOffset = 16;
inline constexpr std::size_t kHeaderPaletteSize = 48;  // 16 entries of 8-bit levels
inline constexpr std::size_t kPlanesOffset = 65;
inline constexpr std::size_t kBytesPerLineOffset = 66;
inline constexpr std::size_t kPaletteTypeOffset = 68;

struct Header {
  std::uint8_t manufacturer, version, encoding, bits_per_pixel;
  std::uint16_t xmin, ymin, xmax, ymax, hdpi, vdpi;
  std::uint8_t planes;
  std::uint16_t bytes_per_line, palette_type;
};

// True when the first byte is the manufacturer's. A bare palette may begin
// with it too: the kind test (formats/kind.h) looks at the length first.
constexpr bool looks_like(std::span<const std::uint8_t> bytes) {
  return !bytes.empty() && bytes[0] == kManufacturer;
}

// Fails when the first byte is not the manufacturer's or the header is cut off.
Result<Header> read_header(std::span<const std::uint8_t> bytes);
bool describes_screen(const Header& h);
Status check(std::span<const std::uint8_t> bytes);

enum class PaletteSource {
  kAfterMarker,  // the marker 0Ch stands just before the last 768 bytes
  kUnmarked,     // it does not: the last 768 bytes may well be pixels
};
// Of a file that passed check().
PaletteSource palette_source(std::span<const std::uint8_t> bytes);

// 768 levels of 0-255 divided by 4 (252, 128, 0 become 63, 32, 0).
Palette dac_levels(std::span<const std::uint8_t> levels8);

// Decodes the pixel stream into all 64,000 bytes of `frame`. A run is cut at
// the last pixel, and nothing after the byte that completes the picture is
// used. Feed the stream in pieces of any size, in order.
class PixelDecoder {
 public:
  explicit PixelDecoder(std::uint8_t* frame) : out_(frame), last_(frame + kFrameBytes) {}

  // Decodes from the next piece of the stream; gives how many of its bytes
  // were used (all of them, unless the picture was completed).
  std::size_t feed(std::span<const std::uint8_t> data);
  bool complete() const { return out_ == last_; }
  // The stream has ended: the rest of the picture gets colour 255, as
  // bytes past the end would decode.
  void finish();

 private:
  std::uint8_t* out_;
  std::uint8_t* last_;
  int pending_run_ = -1;  // the count of a run whose colour is in the next piece
};

// True when `data` completed the picture; otherwise the rest is colour 255.
bool decode_pixels(std::span<const std::uint8_t> data, std::uint8_t* frame);

struct Decoded {
  Picture picture;  // 320 x 200, palette in 6-bit levels
  Palette levels8;  // the palette as the file holds it
  PaletteSource palette_source = PaletteSource::kAfterMarker;
};

// Fails as check() does, and for pixels that end before the picture.
Result<Decoded> decode(std::span<const std::uint8_t> bytes);

}  // namespace formats::pcx
