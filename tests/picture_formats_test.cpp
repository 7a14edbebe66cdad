// The decoders of other programs' pictures and palettes, run on files that
// Pillow, netpbm, ImageMagick and giflib's tools make here, and compared
// pixel by pixel and colour by colour with what Pillow or netpbm reads back.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "formats/bmp_rle.h"
#include "formats/gif.h"
#include "formats/load.h"
#include "formats/palette_text.h"
#include "formats/pcx_pictures.h"
#include "formats/read_bound.h"
#include "rasterlib/rasterlib.h"
#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/pillow.h"
#include "support/temp_dir.h"

namespace {

using formats::Raster;
using testsupport::byte_pattern;
using testsupport::Bytes;
using testsupport::pillow;
using testsupport::pillow_reads;
using testsupport::read_bytes;
using testsupport::shell;
using testsupport::TempDir;
using testsupport::write_bytes;

using Decoder = formats::Result<Raster> (*)(std::span<const std::uint8_t>);

// Reports a refusal as a test failure and hands back an empty Raster, so the caller's size and
// pixel comparisons go on and fail in their turn. ADD_FAILURE is used because the ASSERT macros
// return without a value and cannot stand in a function that returns one.
Raster decoded(Decoder decode, const std::string& path) {
  const Bytes b = read_bytes(path);
  formats::Result<Raster> d = decode(b);
  if (!d) {
    ADD_FAILURE() << path << ": " << d.message();
    return {};
  }
  return d.value();
}

// Every pixel as red, green, blue, alpha.
Bytes rgba_of(const Raster& r) {
  // Without indices the pixels are already four bytes each, red, green, blue and alpha, and need
  // no lookup.
  if (!r.indexed) return r.pixels;
  Bytes out;
  for (std::uint8_t v : r.pixels) {
    // An index past the palette's end comes out black instead of reading beyond `colours`: with 16
    // entries, index 20 gives 0, 0, 0.
    for (int c = 0; c < 3; ++c) out.push_back(v < r.entries() ? r.colours[3 * v + c] : 0);
    // The alpha table may be shorter than the palette, and entries past its end are opaque. With a
    // table of one byte, 0, index 0 gives alpha 0 and index 1 gives 255.
    out.push_back(v < r.alpha.size() ? r.alpha[v] : 255);
  }
  return out;
}

// The decoder's picture of `path` as Pillow reads it: its size, its colours,
// and its indices where Pillow keeps them.
void expect_as_pillow_reads(Decoder decode, const std::string& path) {
  const Raster r = decoded(decode, path);
  const testsupport::PillowSees seen = pillow_reads(path);
  EXPECT_EQ(r.width, seen.width);
  EXPECT_EQ(r.height, seen.height);
  EXPECT_EQ(rgba_of(r), seen.rgba);
  // Indices mean something in Pillow's mode P alone. For grey, one-bit or true-colour pictures the
  // comparison of colours above has to do.
  if (seen.mode == "P") {
    EXPECT_EQ(r.pixels, seen.pixels);
  }
}

// A binary PPM of 8-bit channels.
Bytes ppm(unsigned width, unsigned height, const Bytes& rgb) {
  // The one newline after 255 ends the header and the pixel bytes begin right behind it. `rgb`
  // must hold 3 * width * height bytes, which is not checked here.
  const std::string head =
      "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes b(head.begin(), head.end());
  b.insert(b.end(), rgb.begin(), rgb.end());
  return b;
}

// The red, green, blue bytes of a binary PPM such as netpbm writes.
Bytes ppm_rgb(const Bytes& b, unsigned& width, unsigned& height) {
  // sscanf needs text with a terminating zero, which the bytes lack, so the start of the file is
  // copied to a string. The header sought here is much shorter than 64 bytes; a shorter file is
  // copied whole.
  std::string text(b.begin(), b.begin() + std::min<std::size_t>(b.size(), 64));
  unsigned maxval = 0;
  int used = 0;
  // %n stores how many characters were read and does not count as a conversion, so a complete
  // header gives 3. For "P6\n21 17\n255\n" `used` becomes 12, the position just after 255.
  EXPECT_EQ(std::sscanf(text.c_str(), "P6 %u %u %u%n", &width, &height, &maxval, &used), 3);
  // One more byte is skipped for the newline after the largest level, so in the example above
  // pixels begin at byte 13. A space in the sscanf format would not do: it would also swallow
  // first pixel bytes that happen to look like white space.
  return Bytes(b.begin() + used + 1, b.end());
}

// Drops the alpha byte of each pixel, for comparison with pictures that have none. The length must
// be a multiple of four.
Bytes rgb_of_rgba(const Bytes& rgba) {
  Bytes rgb;
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
  return rgb;
}

// A width x height picture of `colours` distinct colours, every one used.
Bytes colour_picture(unsigned width, unsigned height, unsigned colours) {
  Bytes rgb;
  for (unsigned i = 0; i < width * height; ++i) {
    // Adding the row number shifts the sequence from row to row, so that rows mixed up by a
    // decoder show. At width 21 with 16 colours, pixel 0 has colour 0, and the first pixel of the
    // next row, i = 21, has (147 + 1) % 16 = 4.
    const unsigned c = (i * 7 + i / width) % colours;
    // The casts keep the low eight bits, so red repeats after 16 colours: colours 0 and 16 both
    // have red 5. Blue tells them apart, 0 against 16, because multiplying by the odd number 97
    // gives different bytes for different colours below 256.
    rgb.insert(rgb.end(), {std::uint8_t(c * 16 + 5), std::uint8_t(255 - c * 13),
                           std::uint8_t((c * 97) % 256)});
  }
  return rgb;
}

// ---------------------------------------------------------------------- PCX

TEST(PcxPictures, EveryDepthPillowWritesDecodesAsPillowReadsIt) {
  TempDir dir;
  // A fixed seed repeats the same pictures from run to run. The one-bit picture is made from
  // levels 0 and 255 alone, so the dithering in convert('1') has no error to spread and changes no
  // pixel.
  pillow(R"(
import random
random.seed(5)
p = Image.new('P', (7, 5))
p.putpalette([random.randrange(256) for i in range(768)])
p.putdata([random.randrange(256) for i in range(35)])
p.save(sys.argv[1])
Image.frombytes('L', (6, 4), bytes(random.randrange(256) for i in range(24))).save(sys.argv[2])
Image.frombytes('RGB', (5, 3), bytes(random.randrange(256) for i in range(45))).save(sys.argv[3])
Image.frombytes('L', (9, 3), bytes(random.choice((0, 255)) for i in range(27))).convert('1').save(sys.argv[4])
)",
         {dir / "p.pcx", dir / "l.pcx", dir / "rgb.pcx", dir / "mono.pcx"});
  // One decoder has to tell the four kinds apart from the file itself: palette indices, greys,
  // true colour and single bits.
  for (const char* name : {"p.pcx", "l.pcx", "rgb.pcx", "mono.pcx"}) {
    SCOPED_TRACE(name);
    expect_as_pillow_reads(formats::pcx::decode_any, dir / name);
  }
}

// ppmtopcx makes a file in a chosen layout, the header is checked to have that layout, and then
// the decoder's colours are compared with those pcxtoppm reads from the same file.
TEST(PcxPictures, NetpbmsPlanarAndPackedDepthsDecodeAsItReadsThem) {
  TempDir dir;
  struct Case {
    const char* options;
    // `colours` goes into the source picture; `bits` and `planes` are what the header must then
    // state. Sixteen colours need four bits a pixel, which may be 1 bit in 4 planes or, packed, 4
    // bits in 1 plane.
    unsigned colours, bits, planes;
  };
  // The last case moves the picture's window away from 0, 0, so its size has to come from the
  // difference of the edges and not from the right and bottom edges alone.
  const Case cases[] = {
      {"", 2, 1, 1},          {"", 16, 1, 4},        {"-planes=2", 4, 1, 2},
      {"-planes=3", 8, 1, 3}, {"-packed", 4, 2, 1},  {"-packed", 16, 4, 1},
      {"-8bit", 200, 8, 1},   {"-24bit", 300, 8, 3}, {"-xpos=16 -ypos=8", 16, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + std::to_string(c.colours) + " colours");
    // An odd width, so that lines are padded.
    write_bytes(dir / "in.ppm", ppm(21, 17, colour_picture(21, 17, c.colours)));
    // The / binds tighter than the +, so dir / "in.ppm > " is one string, the path with the
    // shell's redirection hanging on its end. The && keeps pcxtoppm from running on a file that
    // ppmtopcx failed to write.
    ASSERT_TRUE(shell("ppmtopcx " + std::string(c.options) + " " + dir / "in.ppm > " +
                      dir / "in.pcx 2>/dev/null && pcxtoppm " + dir / "in.pcx > " +
                      dir / "back.ppm 2>/dev/null"));
    const Bytes pcx = read_bytes(dir / "in.pcx");
    // Byte 3 holds the bits per pixel in a plane and byte 65 the number of planes. Had netpbm
    // chosen another layout, the case would pass without covering the depth it is there for, so a
    // mismatch ends the test.
    ASSERT_EQ(pcx[3], c.bits);
    ASSERT_EQ(pcx[65], c.planes);
    const Raster r = decoded(formats::pcx::decode_any, dir / "in.pcx");
    unsigned width = 0, height = 0;
    // ppm_rgb() fills in width and height from the PPM's header, so it has to run before the two
    // size comparisons.
    const Bytes expected = ppm_rgb(read_bytes(dir / "back.ppm"), width, height);
    EXPECT_EQ(r.width, width);
    EXPECT_EQ(r.height, height);
    EXPECT_EQ(rgb_of_rgba(rgba_of(r)), expected);
    // Pillow reads the planar and 8-bit ones too.
    if (c.planes > 1 ? c.planes != 3 : c.bits == 8) {
      // Reached for the files of two or four planes and for the single plane of 8 bits. The plain
      // one-bit, packed and three-plane files rest on netpbm's reading alone.
      EXPECT_EQ(rgba_of(r), pillow_reads(dir / "in.pcx").rgba);
    }
  }
}

// Makes the 128-byte header alone; callers append the data. The window's edges are inclusive, so
// xmin 0 and xmax 9 mean 10 pixels. Nothing is checked, which lets callers describe pictures that
// the decoder must refuse.
Bytes pcx_header(unsigned bits, unsigned planes, unsigned xmin, unsigned ymin, unsigned xmax,
                 unsigned ymax, unsigned bpl) {
  Bytes h(128, 0);
  // PCX numbers are stored low byte first: 65534 becomes FEh, FFh.
  auto put16 = [&](std::size_t at, unsigned v) {
    h[at] = std::uint8_t(v);
    h[at + 1] = std::uint8_t(v >> 8);
  };
  h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = std::uint8_t(bits);
  put16(4, xmin), put16(6, ymin), put16(8, xmax), put16(10, ymax);
  h[65] = std::uint8_t(planes);
  put16(66, bpl);
  return h;
}

TEST(PcxPictures, RefusalsNameTheRealReason) {
  // Edges 0 to 65534 make 65,535 pixels each way, and 65,535 * 65,535 = 4,294,836,225, the count
  // the message has to name. The data is a single run of 63 pixels, so the claim cannot be met.
  Bytes wide_claim = pcx_header(8, 1, 0, 0, 65534, 65534, 65535);
  wide_claim.insert(wide_claim.end(), {0xFF, 0x00});
  Bytes bad_encoding = pcx_header(8, 1, 0, 0, 3, 3, 4);
  // Byte 2 is the encoding; pcx_header() puts 1 there, run-length coding.
  bad_encoding[2] = 7;
  struct Case {
    const char* what;
    Bytes bytes;
    // A part of the message that names the cause. Sixty bytes of 0Ah begin as a PCX file does and
    // must be called cut off, while 200 bytes of 1 must be called no PCX at all.
    const char* says;
  } cases[] = {
      {"not a PCX", Bytes(200, 1), "not a PCX file"},
      {"short header", Bytes(60, 0x0A), "PCX file cut off"},
      {"window backwards", pcx_header(8, 1, 10, 0, 5, 3, 8),
       "window ends before it begins: x 10 to 5"},
      {"two planes of 8 bits", pcx_header(8, 2, 0, 0, 3, 3, 4), "8 bit(s) in 2 plane(s)"},
      {"lines too short", pcx_header(8, 1, 0, 0, 9, 3, 4), "4 bytes a line, too few for 10 pixels"},
      {"unknown encoding", bad_encoding, "encoding 7 is unknown"},
      {"vast picture in a few bytes", wide_claim, "ends before the picture's 4294836225 pixels"},
      {"data cut off", pcx_header(4, 1, 0, 0, 3, 3, 2), "ends before the picture's 16 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    formats::Result<Raster> d = formats::pcx::decode_any(c.bytes);
    ASSERT_FALSE(d);
    EXPECT_NE(d.message().find(c.says), std::string::npos) << d.message();
  }
}

TEST(PcxPictures, AFileTooShortForAPaletteGivesGreysAndSaysSo) {
  // A window of 2 x 1 pixels in 8 bits. The data decodes to 5, a byte that stands for itself, and
  // C8h, which needs a run of one because bytes from C0h up are read as counts. With 131 bytes in
  // all, the file has no room for 768 bytes of palette.
  Bytes b = pcx_header(8, 1, 0, 0, 1, 0, 2);
  b.insert(b.end(), {0x05, 0xC1, 0xC8});
  formats::Result<Raster> d = formats::pcx::decode_any(b);
  ASSERT_TRUE(d) << d.message();
  EXPECT_EQ(d.value().pixels, (Bytes{5, 0xC8}));
  EXPECT_EQ(d.value().colours[3 * 0xC8], 0xC8);
  EXPECT_NE(d.value().note.find("too short to hold one"), std::string::npos);
}

TEST(PcxPictures, WrittenPicturesReadBackAndTheLibraryReadsA320x200One) {
  // The palette holds 8-bit levels, which encode_8bit() has to store unchanged: Pillow's and the
  // decoder's palettes are both compared with these same bytes.
  const Bytes palette8 = byte_pattern(768, 3);
  TempDir dir;
  // The std::pair in front gives the list its type, and the bare braces after it are converted to
  // that. The sizes take in odd widths, a single pixel and the 320 x 200 that rasterlib::PCX()
  // accepts.
  for (auto [width, height] : {std::pair{320u, 200u}, {7u, 3u}, {1u, 1u}, {300u, 2u}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    // Runs, lone bytes of 0xC0 and up, and lines of one colour.
    Bytes pixels = byte_pattern(std::size_t{width} * height, width);
    // Turns the first half into stretches of 100 equal pixels: 0, then 31h, then 62h and so on.
    // They are longer than the 63 pixels a PCX run can count and do not line up with rows of 320,
    // so the encoder must split them. The fifth stretch is C4h, a colour that cannot be written as
    // itself.
    for (std::size_t i = 0; i < pixels.size() / 2; ++i) pixels[i] = std::uint8_t(i / 100 * 0x31);
    const Bytes pcx = formats::pcx::encode_8bit(width, height, pixels.data(), palette8.data());
    write_bytes(dir / "out.pcx", pcx);
    const testsupport::PillowSees seen = pillow_reads(dir / "out.pcx");
    EXPECT_EQ(seen.pixels, pixels);
    EXPECT_EQ(Bytes(seen.palette.begin(), seen.palette.begin() + 768), palette8);
    const Raster r = decoded(formats::pcx::decode_any, dir / "out.pcx");
    EXPECT_EQ(r.pixels, pixels);
    EXPECT_EQ(r.colours, palette8);
    if (width == 320 && height == 200) {
      Bytes frame(64000), palette(768);
      ASSERT_EQ(rasterlib::PCX((dir / "out.pcx").c_str(), frame.data(), palette.data()), 1);
      EXPECT_EQ(frame, pixels);
      // The library gives palettes in six bits, so 8-bit levels are divided by 4 before comparing:
      // 255 becomes 63.
      for (std::size_t i = 0; i < 768; ++i) ASSERT_EQ(palette[i], palette8[i] / 4);
    }
  }
}

// ---------------------------------------------------------------------- BMP

// A BMP with the 40-byte header, `palette` (8-bit red, green, blue) as its
// colour table, and `pixels` as they are under `compression`. A negative
// height is a top-down picture.
Bytes bmp_file(unsigned width, int height, unsigned bits, std::uint32_t compression,
               const Bytes& palette, const Bytes& pixels) {
  const std::uint32_t entries = static_cast<std::uint32_t>(palette.size() / 3);
  // The pixels follow the 14-byte file header, the 40-byte info header and four bytes for each
  // palette entry: 54 + 64 = 118 with 16 colours, 54 + 1024 = 1078 with 256.
  const std::uint32_t offset = 14 + 40 + 4 * entries;
  Bytes b(offset, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    // BMP numbers are stored low byte first: 1078, or 436h, becomes 36h, 04h, 00h, 00h.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, offset + static_cast<std::uint32_t>(pixels.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, width);
  // The cast keeps the sign in two's complement, so -2 is stored as FFFFFFFEh, which a reader
  // taking the field as signed sees as a top-down picture of two rows.
  put32(22, static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<std::uint8_t>(bits);
  put32(30, compression);
  put32(34, static_cast<std::uint32_t>(pixels.size()));
  put32(46, entries);
  for (std::uint32_t k = 0; k < entries; ++k) {
    // The colour table runs blue, green, red, the reverse of `palette`. The fourth byte of each
    // entry keeps the 0 it was created with.
    b[54 + 4 * k] = palette[3 * k + 2];
    b[55 + 4 * k] = palette[3 * k + 1];
    b[56 + 4 * k] = palette[3 * k];
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// `entries` colours, none of them grey, so that Pillow keeps the indices.
Bytes coloured_palette(unsigned entries) {
  Bytes p;
  for (unsigned k = 0; k < entries; ++k) {
    // Red and green cannot be equal: they differ by 2k + 1, which is odd and so no multiple of
    // 256, even after the casts cut them to a byte. Up to 256 entries also differ from one
    // another, since 3 is odd and gives each its own red.
    p.insert(p.end(), {std::uint8_t(k * 3), std::uint8_t(k * 5 + 1), std::uint8_t(k * 7 + 2)});
  }
  return p;
}

TEST(BmpPictures, WhatPillowAndImageMagickWriteDecodesAsPillowReadsIt) {
  TempDir dir;
  // Widths of 7, 5 and 9 give rows whose bytes do not fill a multiple of four, so the padding that
  // ends BMP rows has to be skipped rightly at 8, 24 and 1 bits a pixel.
  pillow(R"(
import random
random.seed(7)
p = Image.new('P', (7, 5))
p.putpalette([random.randrange(256) for i in range(768)])
p.putdata([random.randrange(256) for i in range(35)])
p.save(sys.argv[1])
Image.frombytes('RGB', (5, 3), bytes(random.randrange(256) for i in range(45))).save(sys.argv[2])
Image.frombytes('L', (9, 3), bytes(random.choice((0, 255)) for i in range(27))).convert('1').save(sys.argv[3])
)",
         {dir / "p.bmp", dir / "rgb.bmp", dir / "mono.bmp"});
  // Eleven colours fit the 16 that a 4-bit picture can name, so the conversion below need not
  // merge any.
  write_bytes(dir / "in.ppm", ppm(13, 6, colour_picture(13, 6, 11)));
  ASSERT_TRUE(shell("convert " + dir / "in.ppm" +
                    " -type palette -depth 4 -compress none BMP3:" + dir / "four.bmp"));
  // When the first convert fails, the one after || writes an ordinary picture under the same name,
  // so rgb2.bmp is there for the loop either way.
  ASSERT_TRUE(shell("convert " + dir / "in.ppm" + " -flip -define bmp:top-down=true BMP3:" +
                    dir / "rgb2.bmp || convert " + dir / "in.ppm" + " BMP3:" + dir / "rgb2.bmp"));
  // Bit-field pixels: 32 bits with an alpha mask, and 16 bits of 5, 6 and 5.
  pillow(R"(
im = Image.new('RGBA', (5, 3), (10, 200, 30, 128))
im.putpixel((1, 1), (255, 0, 0, 0))
im.save(sys.argv[1])
)",
         {dir / "alpha.png"});
  // The prefix is BMP: and not BMP3:, since the older header that BMP3: asks for has no place for
  // an alpha mask.
  ASSERT_TRUE(shell("convert " + dir / "alpha.png" + " BMP:" + dir / "alpha.bmp"));
  ASSERT_TRUE(
      shell("convert " + dir / "in.ppm" + " -define bmp:subtype=RGB565 BMP:" + dir / "565.bmp"));
  for (const char* name :
       {"p.bmp", "rgb.bmp", "mono.bmp", "four.bmp", "rgb2.bmp", "alpha.bmp", "565.bmp"}) {
    SCOPED_TRACE(name);
    expect_as_pillow_reads(formats::bmp::decode, dir / name);
  }
}

TEST(BmpPictures, WrittenPicturesKeepIndicesAndPalette) {
  TempDir dir;
  const Bytes palette8 = byte_pattern(768, 9);
  // Rows of 11 one-byte pixels are one byte short of a multiple of four, so a mistake in writing
  // the row padding would shift the rows that follow.
  const Bytes pixels = byte_pattern(11 * 5, 2);
  write_bytes(dir / "out.bmp", formats::bmp::encode_indexed(11, 5, pixels.data(), palette8.data()));
  const testsupport::PillowSees seen = pillow_reads(dir / "out.bmp");
  // In another mode Pillow's pixels would not be palette indices and the next comparison would
  // mean nothing.
  EXPECT_EQ(seen.mode, "P");
  EXPECT_EQ(seen.pixels, pixels);
  EXPECT_EQ(seen.palette, palette8);
  const Raster r = decoded(formats::bmp::decode, dir / "out.bmp");
  EXPECT_EQ(r.pixels, pixels);
  EXPECT_EQ(r.colours, palette8);
}

// Most inputs are a good 4 x 4 picture with one field or its length changed, so that the message
// can be traced to that one change.
TEST(BmpPictures, RefusalsNameTheRealReason) {
  TempDir dir;
  const Bytes palette8 = byte_pattern(768, 9);
  const Bytes good =
      formats::bmp::encode_indexed(4, 4, byte_pattern(16, 1).data(), palette8.data());
  Bytes jpeg = good;
  // The compression field lies 16 bytes into the info header, which itself starts at byte 14.
  // Setting its low byte is enough for small values.
  jpeg[14 + 16] = 4;
  Bytes unknown_compression = good;
  unknown_compression[14 + 16] = 9;
  Bytes cut(good.begin(), good.end() - 1);
  Bytes odd_header = good;
  odd_header[14] = 20;
  const Bytes sixteen = coloured_palette(16);
  // RLE8 belongs with 8 bits a pixel and RLE4 with 4; this picture and the next swap them. The
  // stream 0, 1 is just an end-of-picture code, so the mismatch is what there is to refuse.
  const Bytes rle8_of_4_bits = bmp_file(4, 4, 4, formats::bmp::kRle8, sixteen, {0, 1});
  const Bytes rle4_of_8_bits = bmp_file(4, 4, 8, formats::bmp::kRle4, palette8, {0, 1});
  const Bytes bit_fields_of_8_bits = bmp_file(4, 4, 8, 3, palette8, Bytes(16));
  // A few bytes claiming a vast picture are refused before its memory is taken.
  const Bytes vast = bmp_file(100000, 100000, 8, formats::bmp::kRle8, palette8, {0, 1});
  Bytes stream_past_the_end = bmp_file(4, 4, 8, formats::bmp::kRle8, palette8, {});
  // With 256 colours and no stream the file ends at 1078, the very offset its header names.
  // Raising the low byte from 36h to 37h moves the offset to 1079, one past the end.
  stream_past_the_end[10] += 1;
  for (auto [bytes, says] :
       {std::pair{jpeg, "a compressed BMP (compression 4, JPEG) is not read"},
        {bit_fields_of_8_bits, "a compressed BMP (compression 3, bit fields) is not read"},
        {unknown_compression, "a compressed BMP (compression 9) is not read"},
        {rle8_of_4_bits, "a BMP of 4 bits a pixel compressed as RLE8; RLE8 holds pixels of 8"},
        {rle4_of_8_bits, "a BMP of 8 bits a pixel compressed as RLE4; RLE4 holds pixels of 4"},
        {vast, "2 bytes of RLE8 data cannot hold a 100000 x 100000 picture"},
        {stream_past_the_end, "the RLE8 data begins at offset 1079, the file has 1078"},
        {cut, "BMP pixel data cut off"},
        {odd_header, "info header of 20 bytes"},
        {Bytes{'B', 'M', 0}, "cut off in its headers"}}) {
    formats::Result<Raster> d = formats::bmp::decode(bytes);
    ASSERT_FALSE(d);
    EXPECT_NE(d.message().find(says), std::string::npos) << d.message();
  }
}

// Indices (top row first) as run-length codes, rows bottom-up: three or more
// alike as a run, two as a run of both (for 4 bits, a byte of two nibbles),
// the rest stored as they are. 4-bit stored counts are kept even unless
// `odd_stored`. Each row but the last ends with an end-of-row code, the
// picture with an end-of-picture code.
Bytes run_length_codes(unsigned width, unsigned height, const Bytes& pixels, bool four_bits,
                       bool odd_stored) {
  Bytes out;
  // For 4 bits, two indices share a byte with the first in the high half: 1 and 2 give 12h. For 8
  // bits `lo` is ignored and the index is the byte.
  auto pack = [&](std::uint8_t hi, std::uint8_t lo) {
    return four_bits ? std::uint8_t(hi << 4 | lo) : hi;
  };
  for (unsigned stored = 0; stored < height; ++stored) {
    // Codes are written bottom row first while `pixels` begins with the top row: with 7 rows,
    // stored row 0 is read from row 6.
    const std::uint8_t* row = pixels.data() + std::size_t{height - 1 - stored} * width;
    // Length of the run of equal pixels from `i`, at least 1. It stops at the row's end, since
    // runs here do not cross rows, and at 255, the most a count byte can hold.
    auto alike_from = [&](unsigned i) {
      unsigned n = 1;
      while (i + n < width && n < 255 && row[i + n] == row[i]) ++n;
      return n;
    };
    unsigned i = 0;
    while (i < width) {
      const unsigned alike = alike_from(i);
      if (alike >= 3) {
        // With both halves of a 4-bit byte alike, the alternation of an RLE4 run repeats one
        // index: five pixels of 3 are 05h, 33h.
        out.insert(out.end(), {std::uint8_t(alike), pack(row[i], row[i])});
        i += alike;
        continue;
      }
      // Counts the pixels up to the next run of three or more, which is left for the following
      // round. The cap is 254 and not 255, so that a full block has an even count.
      unsigned n = 0;
      while (i + n < width && n < 254 && alike_from(i + n) < 3) ++n;
      // Gives back one pixel, taken up again in the next round: 5 becomes 4. A count of 3 stays,
      // because 2 could not be stored, and is dealt with just below.
      if (four_bits && !odd_stored && n % 2 == 1 && n > 3) --n;
      // Blocks of one or two pixels cannot be stored as they are, since after a 0 byte the values
      // 1 and 2 mean the end of the picture and a move. They are written as short runs: the 4-bit
      // pair 1, 2 becomes 02h, 12h.
      if (n < 3 || (four_bits && !odd_stored && n % 2 == 1)) {
        // A 4-bit pair is one code of both nibbles; anything else one pixel.
        const unsigned taken = four_bits && n >= 2 ? 2 : 1;
        out.insert(out.end(),
                   {std::uint8_t(taken), pack(row[i], taken == 2 ? row[i + 1] : row[i])});
        i += taken;
        continue;
      }
      out.insert(out.end(), {0, std::uint8_t(n)});
      const std::size_t start = out.size();
      for (unsigned k = 0; k < n; k += four_bits ? 2 : 1) {
        // An odd 4-bit block leaves the low half of its last byte 0: pixels 1 to 5 give 12h, 34h,
        // 50h.
        out.push_back(four_bits ? pack(row[i + k], k + 1 < n ? row[i + k + 1] : 0) : row[i + k]);
      }
      // Stored blocks take an even number of bytes in the file. The three bytes of the five pixels
      // above get a zero after them; without it a reader would start the next code one byte too
      // late.
      if ((out.size() - start) % 2 == 1) out.push_back(0);
      i += n;
    }
    if (stored + 1 < height) out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

// Indices of `colours` values: rows of long runs between rows of noise.
Bytes runs_and_noise(unsigned width, unsigned height, unsigned colours) {
  Bytes p(std::size_t{width} * height);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      const unsigned noise = (x * 7919 + y * 104729 + x * x * 31) % 9973;
      // Even rows keep an index for 11 pixels at a time: in row 0, pixels 0 to 10 have index 0 and
      // 11 to 21 have index 1. Odd rows jump about, which makes run_length_codes() store pixels
      // and write pairs. No random numbers are used, so a failure repeats.
      p[std::size_t{y} * width + x] = std::uint8_t((y % 2 == 0 ? x / 11 + y : noise) % colours);
    }
  }
  return p;
}

// Looks each index up in a palette of three bytes an entry. An index must be below the number of
// entries, which is not checked.
Bytes rgb_of_indices(const Bytes& indices, const Bytes& palette) {
  Bytes rgb;
  for (std::uint8_t v : indices) rgb.insert(rgb.end(), &palette[3 * v], &palette[3 * v] + 3);
  return rgb;
}

// The decoder's picture of `path` is Pillow's, indices, colours and palette.
void expect_indices_and_palette_as_pillow_reads(const std::string& path) {
  expect_as_pillow_reads(formats::bmp::decode, path);
  const Raster r = decoded(formats::bmp::decode, path);
  const testsupport::PillowSees seen = pillow_reads(path);
  // expect_as_pillow_reads() compares indices in mode P alone. Demanding that mode here makes sure
  // the comparison took place.
  EXPECT_EQ(seen.mode, "P");
  // Pillow's palette may hold more entries than the decoder's, so its beginning is compared. The
  // assertion keeps that beginning within what Pillow returned.
  ASSERT_GE(seen.palette.size(), r.colours.size());
  EXPECT_EQ(Bytes(seen.palette.begin(), seen.palette.begin() + r.colours.size()), r.colours);
}

TEST(BmpRunLength, ImageMagicksRle8DecodesAsWrittenAndAsPillowReadsIt) {
  TempDir dir;
  // Odd sizes, runs longer than a code holds, rows of noise. ImageMagick
  // writes runs only (stored pixels are the next test's), and the padding
  // of a row whose width is not a multiple of 4 as a run past its end.
  for (auto [width, height] : {std::pair{13u, 7u}, {1u, 1u}, {300u, 5u}, {2u, 9u}, {61u, 3u}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const Bytes palette = coloured_palette(200);
    const Bytes indices = runs_and_noise(width, height, 200);
    write_bytes(dir / "in.ppm", ppm(width, height, rgb_of_indices(indices, palette)));
    ASSERT_TRUE(shell("convert " + dir / "in.ppm" +
                      " -type palette -compress RLE BMP3:" + dir / "rle8.bmp"));
    const Bytes file = read_bytes(dir / "rle8.bmp");
    // Bytes 28 and 30 are the bits a pixel and the low byte of the compression. Without these
    // checks the test could pass on a picture ImageMagick had chosen to write uncompressed.
    ASSERT_EQ(file[28], 8) << "8 bits a pixel";
    ASSERT_EQ(file[30], formats::bmp::kRle8) << "written run-length encoded";
    expect_indices_and_palette_as_pillow_reads(dir / "rle8.bmp");
    // Colours are compared with the source, not indices: ImageMagick was given a PPM and builds a
    // palette of its own, whose order need not be that of `palette`.
    EXPECT_EQ(rgb_of_rgba(rgba_of(decoded(formats::bmp::decode, dir / "rle8.bmp"))),
              rgb_of_indices(indices, palette));
  }
}

TEST(BmpRunLength, Rle4And8StreamsDecodeAsTheirPixelsAndAsPillowAndNetpbmReadThem) {
  // ImageMagick writes only 8-bit run-length BMPs, and Pillow none: these
  // are encoded here, runs, pairs and stored pixels.
  TempDir dir;
  const Bytes sixteen = coloured_palette(16);
  for (auto [width, height] : {std::pair{13u, 7u}, {1u, 1u}, {300u, 4u}, {5u, 3u}, {31u, 2u}}) {
    for (bool four_bits : {true, false}) {
      for (bool odd_stored : {false, true}) {
        // run_length_codes() looks at `odd_stored` for 4 bits alone, so with 8 bits the second
        // round would repeat the first.
        if (!four_bits && odd_stored) continue;
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) +
                     (four_bits ? " RLE4" : " RLE8") + (odd_stored ? ", odd stored counts" : ""));
        const Bytes indices = runs_and_noise(width, height, four_bits ? 16 : 256);
        const Bytes palette = four_bits ? sixteen : coloured_palette(256);
        const Bytes codes = run_length_codes(width, height, indices, four_bits, odd_stored);
        write_bytes(dir / "rle.bmp", bmp_file(width, int(height), four_bits ? 4 : 8,
                                              four_bits ? formats::bmp::kRle4 : formats::bmp::kRle8,
                                              palette, codes));
        const Raster r = decoded(formats::bmp::decode, dir / "rle.bmp");
        // Here the source indices can be compared directly, since bmp_file() stored them with
        // their own palette.
        EXPECT_EQ(r.pixels, indices);
        EXPECT_EQ(r.colours, palette);
        // Pillow drops the last pixel of an odd 4-bit stored count; netpbm
        // reads those right.
        if (!odd_stored) expect_indices_and_palette_as_pillow_reads(dir / "rle.bmp");
        ASSERT_TRUE(shell("bmptopnm " + dir / "rle.bmp" + " > " + dir / "back.ppm 2>/dev/null"));
        unsigned w = 0, h = 0;
        EXPECT_EQ(rgb_of_rgba(rgba_of(r)), ppm_rgb(read_bytes(dir / "back.ppm"), w, h));
      }
    }
  }
}

// Pillow's indices for the picture at `path`, or nothing when it refuses it.
std::optional<Bytes> pillow_indices(const std::string& path) {
  // Image.open() reads little more than the headers, so load() is called inside the try to make
  // Pillow decode the pixels and show whether it refuses them. The pixels come back as hexadecimal
  // text because the script's printed output is what is returned.
  const std::string out = pillow(R"(
try:
    im = Image.open(sys.argv[1])
    im.load()
    print(im.tobytes().hex())
except Exception:
    print('refused')
)",
                                 {path});
  // The newline is the one print() adds.
  if (out == "refused\n") return std::nullopt;
  Bytes b;
  // Two digits make a byte. Asking for i + 1 below the size leaves out the final newline: four
  // pixels print as 8 digits and a newline, and at i = 8 the test 9 < 9 ends the loop.
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
    b.push_back(static_cast<std::uint8_t>(std::stoul(out.substr(i, 2), nullptr, 16)));
  }
  return b;
}

// Hand-written streams fix what the decoder makes of odd codes: runs are cut at the row's end and
// skipped pixels are 0, while stored pixels or moves that leave the picture, and streams that stop
// early without an end code, are refused with the place named.
TEST(BmpRunLength, DamagedAndUnusualStreamsAreBoundedByThePicture) {
  struct Case {
    const char* what;
    unsigned width;
    int height;  // negative: top-down
    unsigned bits;
    Bytes stream;
    Bytes pixels;      // top row first, when read
    const char* says;  // the refusal, when refused
    bool as_pillow;    // Pillow reads the same pixels, or refuses it too
  };
  // Streams are in file order and `pixels` from the top. In the first case six 1s are cut to the
  // row's four, 0, 0 ends the row, and 2, 2 and 3, 3 fill the row above, which is listed first. In
  // the move case, 5 lands at pixel 0 of the bottom row, 0, 2, 2, 1 goes two right and one up from
  // pixel 1, and 9 lands at pixel 3 of the top row.
  const Case cases[] = {
      {"a run is cut at the row's end",
       4,
       2,
       8,
       {6, 1, 0, 0, 2, 2, 2, 3, 0, 1},
       {2, 2, 3, 3, 1, 1, 1, 1},
       nullptr,
       true},
      {"codes after the whole picture are not read",
       4,
       1,
       8,
       {4, 1, 0, 0, 4, 2, 0, 0, 9, 9},
       {1, 1, 1, 1},
       nullptr,
       true},
      {"a whole picture needs no end code", 4, 1, 8, {4, 1}, {1, 1, 1, 1}, nullptr, true},
      {"top-down rows",
       4,
       -2,
       8,
       {4, 1, 0, 0, 2, 2, 2, 3, 0, 1},
       {1, 1, 1, 1, 2, 2, 3, 3},
       nullptr,
       true},
      {"stored pixels are padded to an even byte",
       5,
       1,
       8,
       {0, 3, 7, 8, 9, 0, 2, 4, 0, 1},
       {7, 8, 9, 4, 4},
       nullptr,
       true},
      {"the last pad may be missing", 3, 1, 8, {0, 3, 7, 8, 9}, {7, 8, 9}, nullptr, true},
      {"4-bit runs alternate their nibbles, cut at the row's end",
       5,
       1,
       4,
       {7, 0x12, 0, 1},
       {1, 2, 1, 2, 1},
       nullptr,
       true},
      // Pillow drops the last pixel of an odd 4-bit stored count.
      {"an odd 4-bit stored count",
       5,
       1,
       4,
       {0, 5, 0x12, 0x34, 0x50, 0, 0, 1},
       {1, 2, 3, 4, 5},
       nullptr,
       false},
      // Pillow takes four bytes after a move code, not two; the pixels a
      // move passes over are 0 there as here.
      {"a move leaves index 0",
       4,
       2,
       8,
       {1, 5, 0, 2, 2, 1, 1, 9, 0, 1},
       {0, 0, 0, 9, 5, 0, 0, 0},
       nullptr,
       false},
      // Pillow refuses a picture whose stream ends early.
      {"an early end code leaves index 0",
       4,
       2,
       8,
       {2, 5, 0, 1},
       {0, 0, 0, 0, 5, 5, 0, 0},
       nullptr,
       false},
      // Pillow takes an end-of-row code at a row's start as nothing.
      {"an end-of-row code at a row's start passes the row by",
       4,
       3,
       8,
       {0, 0, 4, 7, 0, 0, 4, 8, 0, 1},
       {8, 8, 8, 8, 7, 7, 7, 7, 0, 0, 0, 0},
       nullptr,
       false},
      // Pillow carries stored pixels on into the next row.
      {"stored pixels past the row's end",
       4,
       2,
       8,
       {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 2, 3, 0, 1},
       {},
       "stores 6 pixels at pixel 0 of row 0 (of 2, counted from the bottom), past the row's end at "
       "4",
       false},
      {"4-bit stored pixels past the row's end",
       3,
       1,
       4,
       {0, 4, 0x12, 0x34, 0, 1},
       {},
       "RLE4 data stores 4 pixels at pixel 0 of row 0",
       false},
      {"a move past the row's end",
       4,
       2,
       8,
       {2, 1, 0, 2, 3, 0, 0, 1},
       {},
       "moves 3 right and 0 up from pixel 2 of row 0",
       false},
      {"a move past the top",
       4,
       2,
       8,
       {0, 2, 0, 2, 0, 1},
       {},
       "moves 0 right and 2 up from pixel 0 of row 0",
       false},
      {"a stream that ends early",
       4,
       2,
       8,
       {4, 1, 0, 0, 2, 2},
       {},
       "ends at pixel 2 of row 1 (of 2, counted from the bottom)",
       true},
      {"a top-down stream that ends early",
       4,
       -2,
       8,
       {4, 1, 0, 0},
       {},
       "ends at pixel 0 of row 1 (of 2, counted from the top)",
       true},
      {"cut off in stored pixels", 4, 2, 8, {0, 4, 1, 2}, {}, "ends at pixel 0 of row 0", true},
      {"cut off in a move", 4, 2, 8, {1, 1, 0, 2, 1}, {}, "ends at pixel 1 of row 0", true},
      {"no stream at all", 4, 2, 8, {}, {}, "RLE8 data ends at pixel 0 of row 0", true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The depth picks the compression, and the palette has as many colours as the depth can name,
    // 16 or 256, so no index in a stream can lie outside it.
    const Bytes file =
        bmp_file(c.width, c.height, c.bits, c.bits == 4 ? formats::bmp::kRle4 : formats::bmp::kRle8,
                 coloured_palette(1u << c.bits), c.stream);
    formats::Result<Raster> d = formats::bmp::decode(file);
    if (c.says) {
      ASSERT_FALSE(d);
      EXPECT_NE(d.message().find(c.says), std::string::npos) << d.message();
    } else {
      ASSERT_TRUE(d) << d.message();
      EXPECT_EQ(d.value().pixels, c.pixels);
    }
    if (c.as_pillow) {
      write_bytes(dir / "case.bmp", file);
      const std::optional<Bytes> seen = pillow_indices(dir / "case.bmp");
      // Pillow must give a picture exactly when the case expects no refusal.
      EXPECT_EQ(seen.has_value(), c.says == nullptr);
      // Both conditions are needed: an empty optional may not be read, and a refused case has no
      // pixels to compare with.
      if (seen && !c.says) {
        EXPECT_EQ(*seen, c.pixels);
      }
    }
  }
}

TEST(BmpRunLength, AStreamLongerThanThePixelsIsReadWhole) {
  // One-pixel runs take two bytes a pixel, far past what the same picture
  // uncompressed and the slack for other chunks take.
  const unsigned width = 1500, height = 1000;
  Bytes indices(std::size_t{width} * height), codes;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      // Neighbours in a row differ by 3, so no two could share a run, and the row number makes
      // rows differ. `height - 1 - y` turns the stored row into the row from the top.
      const std::uint8_t v = std::uint8_t(x * 3 + (height - 1 - y));
      indices[std::size_t{height - 1 - y} * width + x] = v;
      codes.insert(codes.end(), {1, v});
    }
    // The last row gets an end-of-row code as well, and no end-of-picture code follows. The
    // picture is whole by then, so the decoder does not need one.
    codes.insert(codes.end(), {0, 0});
  }
  const Bytes file =
      bmp_file(width, int(height), 8, formats::bmp::kRle8, coloured_palette(256), codes);
  // The bound has to come from the file's first bytes alone. The stream takes 1500 * 1000 * 2
  // bytes and 2 for each row, 3,002,000 in all, about twice the uncompressed pixels, and a bound
  // below the file's size would cut it off.
  const std::span<const std::uint8_t> head(file.data(), formats::kBoundHeadBytes);
  EXPECT_GE(formats::read_bound(head, formats::kDefaultMaxPixels).bytes, file.size());
  formats::Result<Raster> d = formats::bmp::decode(file);
  ASSERT_TRUE(d) << d.message();
  EXPECT_EQ(d.value().pixels, indices);
}

// ---------------------------------------------------------------------- GIF

TEST(GifPictures, WhatPillowAndImageMagickWriteDecodesAsPillowReadsIt) {
  TempDir dir;
  // The first file has a transparent index, 3, and the second a further frame, of which the
  // decoder is to return the first and say so in its note.
  pillow(R"(
import random
random.seed(9)
p = Image.new('P', (9, 7))
p.putpalette([random.randrange(256) for i in range(768)])
p.putdata([random.randrange(256) for i in range(63)])
p.save(sys.argv[1], transparency=3)
p.save(sys.argv[2], save_all=True, append_images=[p.rotate(90)])
)",
         {dir / "t.gif", dir / "two.gif"});
  write_bytes(dir / "in.ppm", ppm(23, 19, colour_picture(23, 19, 40)));
  // An interlaced GIF stores its rows in four passes over the picture, so the decoder has to put
  // them back in order.
  ASSERT_TRUE(shell("convert " + dir / "in.ppm" + " -interlace GIF " + dir / "laced.gif"));
  for (const char* name : {"t.gif", "two.gif", "laced.gif"}) {
    SCOPED_TRACE(name);
    const Raster r = decoded(formats::gif::decode, dir / name);
    const testsupport::PillowSees seen = pillow_reads(dir / name);
    EXPECT_EQ(r.width, seen.width);
    EXPECT_EQ(r.height, seen.height);
    // Indices are compared whatever mode Pillow reports, which is why expect_as_pillow_reads() is
    // not used here.
    EXPECT_EQ(r.pixels, seen.pixels);
    EXPECT_EQ(rgba_of(r), seen.rgba);
  }
  EXPECT_NE(decoded(formats::gif::decode, dir / "two.gif").note.find("only the first"),
            std::string::npos);
}

TEST(GifPictures, WrittenPicturesKeepIndicesPaletteAndTransparency) {
  TempDir dir;
  const Bytes palette8 = byte_pattern(768, 4);
  const Bytes pixels = byte_pattern(13 * 6, 8);
  // Index 0 is the telling choice for transparency, since code that took 0 to mean "none" would
  // lose it. Pillow's answer below would then be None and not 0.
  auto encoded =
      formats::gif::encode_indexed(13, 6, pixels.data(), palette8.data(), std::uint8_t{0});
  ASSERT_TRUE(encoded) << encoded.message();
  write_bytes(dir / "out.gif", encoded.value());
  const testsupport::PillowSees seen = pillow_reads(dir / "out.gif");
  EXPECT_EQ(seen.pixels, pixels);
  EXPECT_EQ(seen.palette, palette8);
  EXPECT_EQ(pillow("print(Image.open(sys.argv[1]).info.get('transparency'))", {dir / "out.gif"}),
            "0\n");
  const Raster r = decoded(formats::gif::decode, dir / "out.gif");
  EXPECT_EQ(r.pixels, pixels);
  EXPECT_EQ(r.colours, palette8);
  // The alpha table reaches just as far as the transparent index, one byte for index 0. The
  // colours after it have no alpha of their own, and rgba_of() takes them as opaque.
  ASSERT_EQ(r.alpha.size(), 1u);
  EXPECT_EQ(r.alpha[0], 0);
}

// ----------------------------------------------------------------- palettes

Bytes text_bytes(const std::string& s) {
  // Copies the characters without a terminating zero, so the decoders have to stop at the end of
  // the bytes.
  return Bytes(s.begin(), s.end());
}

TEST(PaletteText, GimpAndJascPalettesReadAndWriteBack) {
  // Mixes what a GIMP palette may contain: a comment, padded numbers, a tab or a space before the
  // name, no name, and both kinds of line end. The 9 in "Some name 9" must not be taken for a
  // level.
  const Bytes gpl = text_bytes(
      "GIMP Palette\nName: Test\nColumns: 4\n# a comment\n  0   0   0\tBlack\n255 128 7\r\n"
      " 12  34  56 Some name 9\n");
  formats::Result<formats::Colours> g = formats::decode_gpl(gpl);
  ASSERT_TRUE(g) << g.message();
  EXPECT_EQ(g.value(), (Bytes{0, 0, 0, 255, 128, 7, 12, 34, 56}));
  const std::string again = formats::encode_gpl(g.value(), "x");
  EXPECT_EQ(formats::decode_gpl(text_bytes(again)).value(), g.value());

  const Bytes jasc = text_bytes("JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n250 251 252\r\n0 0 0\r\n");
  formats::Result<formats::Colours> j = formats::decode_jasc(jasc);
  ASSERT_TRUE(j) << j.message();
  EXPECT_EQ(j.value(), (Bytes{1, 2, 3, 250, 251, 252, 0, 0, 0}));
  const std::string jagain = formats::encode_jasc(j.value());
  // The JASC-PAL text has to come back byte for byte, with its carriage returns, whereas for the
  // GIMP form above just the colours are compared.
  EXPECT_EQ(jagain, std::string(jasc.begin(), jasc.end()));
}

TEST(PaletteText, DamagedTextPalettesSayWhichLine) {
  struct Case {
    bool gimp;
    std::string text, says;
  } cases[] = {
      {true, "GIMP Palette\n1 2\n", "line 2 is not a colour"},
      {true, "GIMP Palette\n1 2 300 big\n", "line 2 has a level of 300"},
      {false, "JASC-PAL\n0100\n", "cut off before its count"},
      {false, "JASC-PAL\n0100\n4\n1 2 3\n", "counts 4 colours and holds 1"},
      {false, "JASC-PAL\n0100\n1\n1 2 x\n", "line 4 is not a colour"},
      {false, "JASC-PAL\n0100\n257\n", "palette of 257 colours"},
  };
  for (const Case& c : cases) {
    const Bytes b = text_bytes(c.text);
    auto d = c.gimp ? formats::decode_gpl(b) : formats::decode_jasc(b);
    ASSERT_FALSE(d) << c.text;
    EXPECT_NE(d.message().find(c.says), std::string::npos) << c.text << ": " << d.message();
  }
  std::string many = "GIMP Palette\n";
  // 257 entries are one more than a palette may hold, the smallest number that must be refused.
  for (int i = 0; i < 257; ++i) many += "1 2 3\n";
  const Bytes b = text_bytes(many);
  EXPECT_NE(formats::decode_gpl(b).message().find("more than 256"), std::string::npos);
}

// The words of a text palette survive being read and written in either
// form: entry names (with spaces, UTF-8, or a leading digit), GIMP's Name:
// and Columns:. Comments are passed over; a palette without names is
// written as it always was.
TEST(PaletteText, NamesAndTitleSurviveEitherForm) {
  struct Case {
    const char* what;
    bool gimp;
    // `text` is read once and then written in both forms, whichever it came in.
    std::string text, as_gpl, as_jasc;
  };
  // What a palette without words of its own is written as: the title handed to the encoder, 16
  // columns, and names that count the entries from 0.
  const std::string plain_gpl =
      "GIMP Palette\nName: fallback\nColumns: 16\n#\n  1   2   3\tIndex 0\n  4   5   6\tIndex 1\n";
  // In the JASC-PAL form a fourth number is read as alpha and not kept. A name that begins with a
  // digit would be mistaken for one, so it is written with 255 before it: "7 8 9 0 2nd green"
  // comes back as "7 8 9 255 2nd green". Entries without a name get their number in the GIMP form,
  // as "Index 2" for the third.
  const Case cases[] = {
      {"GIMP, named, titled, with columns and comments", true,
       "GIMP Palette\nName:  Sunset over the bay \nColumns: 4\n# made by hand\n"
       "  0   0   0\tBlack\n255 128   7   Deep orange \n# between entries\n 12  34  56\n"
       " 10  20  30\tCaf\xC3\xA9 cr\xC3\xA8me \xE2\x98\x95\n",
       "GIMP Palette\nName: Sunset over the bay\nColumns: 4\n#\n  0   0   0\tBlack\n"
       "255 128   7\tDeep orange\n 12  34  56\tIndex 2\n 10  20  30\tCaf\xC3\xA9 cr\xC3\xA8me "
       "\xE2\x98\x95\n",
       "JASC-PAL\r\n0100\r\n4\r\n0 0 0 Black\r\n255 128 7 Deep orange\r\n12 34 56\r\n"
       "10 20 30 Caf\xC3\xA9 cr\xC3\xA8me \xE2\x98\x95\r\n"},
      {"JASC, named, with and without alpha", false,
       "JASC-PAL\r\n0100\r\n3\r\n1 2 3 255 Sky blue\r\n4 5 6 255\r\n7 8 9 0 2nd green\r\n",
       "GIMP Palette\nName: fallback\nColumns: 16\n#\n  1   2   3\tSky blue\n"
       "  4   5   6\tIndex 1\n  7   8   9\t2nd green\n",
       "JASC-PAL\r\n0100\r\n3\r\n1 2 3 Sky blue\r\n4 5 6\r\n7 8 9 255 2nd green\r\n"},
      {"GIMP without names or title", true, "GIMP Palette\n1 2 3\n4 5 6\n", plain_gpl,
       "JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n4 5 6\r\n"},
      {"JASC without names", false, "JASC-PAL\n0100\n2\n1 2 3\n4 5 6 128\n", plain_gpl,
       "JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n4 5 6\r\n"},
      {"GIMP, a title without entries", true, "GIMP Palette\nName: Empty\nColumns: 0\n",
       "GIMP Palette\nName: Empty\nColumns: 0\n#\n", "JASC-PAL\r\n0100\r\n0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes b = text_bytes(c.text);
    const auto p = c.gimp ? formats::decode_named_gpl(b) : formats::decode_named_jasc(b);
    ASSERT_TRUE(p) << p.message();
    // The title passed here is used when the palette brought none, so "fallback" must not appear
    // for the cases that have a Name: line.
    const std::string gpl = formats::encode_named_gpl(p.value(), "fallback");
    const std::string jasc = formats::encode_named_jasc(p.value());
    EXPECT_EQ(gpl, c.as_gpl);
    EXPECT_EQ(jasc, c.as_jasc);
    // Each reads back to the same colours; the JASC-PAL form to the same
    // names too (the GIMP form names every entry).
    const auto from_gpl = formats::decode_named_gpl(text_bytes(gpl));
    const auto from_jasc = formats::decode_named_jasc(text_bytes(jasc));
    ASSERT_TRUE(from_gpl && from_jasc);
    EXPECT_EQ(from_gpl.value().colours, p.value().colours);
    EXPECT_EQ(from_jasc.value().colours, p.value().colours);
    EXPECT_EQ(from_jasc.value().names, p.value().names);
  }
  // A GIMP palette past 256 entries is counted whole.
  std::string many = "GIMP Palette\nName: Big\n";
  // With 300 entries, a reader that stopped at the first one too many would report 257 and fail
  // the comparison below.
  for (int i = 0; i < 300; ++i) many += "1 2 3 grey\n";
  const auto big = formats::decode_named_gpl(text_bytes(many));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.message(),
            "a GIMP palette of more than 256 colours (this one has 300); the kit's palettes "
            "hold 256");
}

// Compares the whole message, where DamagedTextPalettesSayWhichLine looks for a part of it. A
// change of wording in the decoders has to be made here too.
TEST(PaletteText, MessagesSayWhatIsWrongInWholeSentences) {
  struct Case {
    bool gimp;
    std::string text, says;
  } cases[] = {
      {true, "GIMP Palette\n1 2\n",
       "the GIMP palette's line 2 is not a colour (red, green and blue, 0-255): \"1 2\""},
      {true, "GIMP Palette\n1 2 3x\n",
       "the GIMP palette's line 2 is not a colour (red, green and blue, 0-255): \"1 2 3x\""},
      {true, "GIMP Palette\n1 2 300 big\n",
       "the GIMP palette's line 2 has a level of 300; levels are 0-255"},
      {true, "not one", "not a GIMP palette (it does not begin with \"GIMP Palette\")"},
      {false, "JASC-PAL\n0100\n", "the JASC-PAL palette is cut off before its count"},
      {false, "JASC-PAL\n0100\nmany\n",
       "the JASC-PAL palette's line 3 is not a count of colours: \"many\""},
      {false, "JASC-PAL\n0100\n4\n1 2 3\n",
       "the JASC-PAL palette is cut off: it counts 4 colours and holds 1"},
      {false, "JASC-PAL\n0100\n1\n1 2 x\n",
       "the JASC-PAL palette's line 4 is not a colour (red, green and blue, 0-255): \"1 2 x\""},
      {false, "JASC-PAL\n0100\n257\n",
       "a JASC-PAL palette of 257 colours; the kit's palettes hold 256"},
  };
  for (const Case& c : cases) {
    const Bytes b = text_bytes(c.text);
    auto d = c.gimp ? formats::decode_gpl(b) : formats::decode_jasc(b);
    ASSERT_FALSE(d) << c.text;
    EXPECT_EQ(d.message(), c.says) << c.text;
  }
}

// A bare palette is 768 levels with nothing to say whether they have six bits or eight. The
// decoder may guess from the highest level or be told, and it returns the levels as they were,
// unscaled.
TEST(PaletteText, BarePalettesSayWhenTheirLevelsAreAGuess) {
  Bytes six(768);
  for (std::size_t i = 0; i < 768; ++i) six[i] = std::uint8_t(i % 64);
  Bytes eight = six;
  // A single level above 63 rules out six bits. Byte 5 is the blue of entry 1, the entry the last
  // message must name.
  eight[5] = 200;
  auto guess6 = formats::decode_raw(std::span<const std::uint8_t, 768>(six.data(), 768),
                                    formats::RawLevels::kGuess);
  ASSERT_TRUE(guess6);
  EXPECT_FALSE(guess6.value().ambiguous) << "reaches 63, as the kit's palettes do";
  EXPECT_TRUE(guess6.value().six_bit);
  EXPECT_EQ(guess6.value().levels, six);
  Bytes dark(768);
  // The highest level is now 62. Six bits are still the guess, but a dark 8-bit palette could look
  // the same, so the result must be marked ambiguous.
  for (std::size_t i = 0; i < 768; ++i) dark[i] = std::uint8_t(i % 63);
  auto guess_dark = formats::decode_raw(std::span<const std::uint8_t, 768>(dark.data(), 768),
                                        formats::RawLevels::kGuess);
  EXPECT_TRUE(guess_dark.value().ambiguous);
  EXPECT_TRUE(guess_dark.value().six_bit);
  auto guess8 = formats::decode_raw(std::span<const std::uint8_t, 768>(eight.data(), 768),
                                    formats::RawLevels::kGuess);
  EXPECT_FALSE(guess8.value().ambiguous);
  EXPECT_FALSE(guess8.value().six_bit);
  EXPECT_EQ(guess8.value().levels, eight);
  // The same bytes that were guessed as six bits above: being told eight overrides the guess and
  // leaves nothing ambiguous.
  auto forced8 = formats::decode_raw(std::span<const std::uint8_t, 768>(six.data(), 768),
                                     formats::RawLevels::kEight);
  EXPECT_FALSE(forced8.value().ambiguous);
  EXPECT_FALSE(forced8.value().six_bit);
  // Being told six bits does not cut the 200 down to fit; the palette is refused.
  auto forced6 = formats::decode_raw(std::span<const std::uint8_t, 768>(eight.data(), 768),
                                     formats::RawLevels::kSix);
  EXPECT_NE(forced6.message().find("entry 1 has a level of 200"), std::string::npos);
}

}  // namespace
