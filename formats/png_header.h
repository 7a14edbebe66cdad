// What a PNG says of itself before any pixel is inflated: its signature,
// the header chunk (IHDR) that opens every PNG, and the chunks around it.
// Standard library only, so that the kind test and the readers that bound
// a file before taking it whole need no libpng; decoding is png.h's.
//
//   offset  size  field
//        0     8  signature 89h 'P' 'N' 'G' 0Dh 0Ah 1Ah 0Ah
//        8     4  length of the IHDR data (13), big-endian like every number
//       12     4  "IHDR"
//       16     4  width
//       20     4  height
//       24     1  bit depth (1, 2, 4, 8 or 16)
//       25     1  colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha,
//                 6 RGB and alpha)
//       28     1  interlace (0 none, 1 Adam7)
//       29     4  CRC
//       33   ...  more chunks, each length, type, data, CRC
//
//   looks_like(bytes)          begins with the signature
//   read_header(bytes)         the IHDR fields, nothing when cut off before them
//   is_possible(h)             whether the fields are ones a PNG may hold
//   could_be_honest(h, size)   whether `size` bytes could inflate to the rows
//                              the header claims
//   fewest_bytes(h)            the shortest file that could hold the rows
//   most_bytes(h)              the longest file an honest picture of that header needs
//   read_chunks(bytes)         the palette and transparency chunks, for info
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace formats::png {

inline constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr std::size_t kSignatureSize = sizeof kSignature;
inline constexpr std::size_t kHeaderEnd = 33;  // signature and the whole IHDR chunk

inline constexpr unsigned kColourPalette = 3;
inline constexpr std::uint32_t kLargestSide = 0x7FFFFFFF;

// True when the bytes begin with the whole signature.
bool looks_like(std::span<const std::uint8_t> bytes);

struct Header {
  std::uint32_t width = 0, height = 0;
  unsigned bit_depth = 0, colour_type = 0, interlace = 0;
};
// Of bytes that begin with the signature and an IHDR chunk.
std::optional<Header> read_header(std::span<const std::uint8_t> bytes);

// "grey", "RGB", "palette", "grey and alpha", "RGB and alpha"; "unknown".
const char* colour_type_name(unsigned colour_type);
// Samples a pixel: 1 for grey and palette, 2, 3 or 4 for the rest.
unsigned channels(unsigned colour_type);

// Sides of 1 to 2^31 - 1, and a bit depth the colour type allows. Bytes
// after any other header are damage, which the decoder names; they are
// never worth reading.
bool is_possible(const Header& header);

// Deflate turns one byte into at most 1032; a header claiming rows that
// `file_size` bytes could not inflate to is damaged whatever its size.
bool could_be_honest(const Header& header, std::size_t file_size);

// The length below which could_be_honest says no: a header claiming more
// than the limit allows is judged from this many bytes, whether the file
// is damaged (it ends before them) or too large (it reaches them). For a
// header that is_possible, as is most_bytes.
std::uint64_t fewest_bytes(const Header& header);

// Deflate never takes much more room than the rows it holds (their samples
// and a filter byte a row, more rows when interlaced): the rows, a quarter
// more for deflate's blocks and the chunks that split them, and a mebibyte
// of other chunks are more than any PNG of the size needs.
std::uint64_t most_bytes(const Header& header);

struct Chunks {
  std::optional<std::size_t> palette_entries;  // PLTE's entries, when there is one
  std::optional<std::size_t> transparency;     // tRNS's length in bytes, when there is one
};
// Walks the chunks up to the first image data (where PLTE and tRNS must
// stand), stopping quietly where the bytes end.
Chunks read_chunks(std::span<const std::uint8_t> bytes);

}  // namespace formats::png
