// Seed files, written through save_CEL, save_RSD and save_PAL (and, for PCX,
// which the kit only reads, a small encoder here) from pictures chosen to
// reach every path: empty, one pixel, odd sizes, the largest sides, the sizes
// at which greyout's limits lie, runs across rows and colours of C0h and up.
// The converter's PNGs: indexed ones through the adapter's writer, the other
// kinds (grey, RGB, alpha, 16-bit, interlaced) through libpng here.
#include "fuzz/checks/seeds.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>

#include "base/default_palette.h"
#include "formats/bmp.h"
#include "formats/cel.h"
#include "formats/gif.h"
#include "formats/palette_text.h"
#include "formats/png.h"
#include "pc/machine.h"
#include "pc/video_bios.h"
#include "rasterlib/rasterlib.h"

namespace fuzzcheck {
namespace {

using rasterlib::SPRITE;

// A palette of 6-bit levels that differ from entry to entry.
Bytes varied_palette(unsigned salt) {
  Bytes p(768);
  for (std::size_t i = 0; i < p.size(); ++i) {
    p[i] = static_cast<std::uint8_t>((i * 29 + i / 3 + salt) & 0x3F);
  }
  return p;
}

// A sprite of the given size whose pixels vary along rows and columns.
void fill_sprite(SPRITE& s, unsigned width, unsigned height) {
  s.allocate(static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height));
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    s.spr[i] = static_cast<std::uint8_t>(i * 7 + i / width);
  }
}

// The CEL save_CEL writes for a width x height picture with a varied palette.
Bytes saved_cel(unsigned width, unsigned height) {
  pc::machine().reset();
  rasterlib::pal_set(varied_palette(width + height).data());
  SPRITE s;
  fill_sprite(s, width, height);
  const std::string name = Scratch::fresh().path("seed.cel");
  rasterlib::save_CEL(&s, name.c_str());
  return read_all(name);
}

std::string size_name(unsigned width, unsigned height) {
  return std::to_string(width) + "x" + std::to_string(height) + ".cel";
}

void add_cels(std::vector<Seed>& seeds) {
  struct Size {
    unsigned width, height;
  };
  // The reader's range: empty, tiny, odd, the largest sides.
  for (Size s : {Size{0, 0}, Size{1, 1}, Size{5, 3}, Size{255, 1}, Size{1, 255}, Size{64, 48},
                 Size{255, 255}}) {
    seeds.push_back({"load_cel", size_name(s.width, s.height), saved_cel(s.width, s.height)});
  }
  // greyout's: up to 200 rows, and saved files either side of 32,767 bytes.
  for (Size s : {Size{0, 0}, Size{1, 1}, Size{7, 5}, Size{1, 200}, Size{159, 199}, Size{216, 148},
                 Size{255, 200}}) {
    seeds.push_back({"greyout", size_name(s.width, s.height), saved_cel(s.width, s.height)});
  }
}

// The shear tools' tiles: as save_CEL writes them, and with the position,
// reserved bytes and size field that other writers may leave.
void add_tiles(std::vector<Seed>& seeds) {
  for (const auto& [target, n] : {std::pair{"tiltbig", 128u}, std::pair{"tiltsmall", 32u}}) {
    Bytes tile = saved_cel(n, n);
    seeds.push_back({target, size_name(n, n), tile});
    formats::write_u16(tile.data() + formats::cel::kXOffset, 17);
    formats::write_u16(tile.data() + formats::cel::kYOffset, 0xFFFF);
    formats::write_u32(tile.data() + formats::cel::kSizeOffset, 0);
    for (std::size_t i = formats::cel::kReservedOffset; i < formats::cel::kHeaderSize; ++i)
      tile[i] = 0xEE;
    seeds.push_back({target, "odd-header-" + size_name(n, n), tile});
  }
}

// Sprite sets through save_RSD: no sprite, the smallest, sizes with a zero
// side, the largest sprite, and as many sprites as the checks' array holds.
void add_sprite_sets(std::vector<Seed>& seeds) {
  struct Set {
    const char* name;
    std::vector<std::pair<unsigned, unsigned>> sizes;
  };
  const Set sets[] = {
      {"empty", {}},
      {"one-2x3", {{2, 3}}},
      {"3x2-and-1x1", {{3, 2}, {1, 1}}},
      {"zero-sides", {{0, 5}, {5, 0}, {0, 0}, {1, 1}}},
      {"mixed", {{17, 3}, {255, 1}, {1, 255}, {4, 4}}},
      {"largest", {{255, 255}}},
      {"sixteen", std::vector<std::pair<unsigned, unsigned>>(16, {3, 5})},
  };
  const std::string name = Scratch::fresh().path("seed.rsd");
  for (const Set& set : sets) {
    std::vector<SPRITE> sprites(set.sizes.size());
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      fill_sprite(sprites[i], set.sizes[i].first, set.sizes[i].second);
    }
    rasterlib::save_RSD(sprites.data(), static_cast<std::int16_t>(sprites.size()), name.c_str());
    seeds.push_back({"load_rsd", std::string(set.name) + ".rsd", read_all(name)});
  }
  rasterlib::save_RSD(nullptr, -1, name.c_str());
  seeds.push_back({"load_rsd", "count-minus-one.rsd", read_all(name)});
}

// 320 x 200 x 8-bit PCX: the header, the pixels run-length encoded (runs of
// up to 63, across rows unless break_rows), the marker byte and the palette
// in 8-bit levels.
Bytes pcx_file(const Bytes& pixels, bool break_rows, std::size_t keep_data = SIZE_MAX) {
  Bytes f(128, 0);
  f[0] = 0x0A, f[1] = 5, f[2] = 1, f[3] = 8;
  formats::write_u16(f.data() + 8, 319);
  formats::write_u16(f.data() + 10, 199);
  f[65] = 1;
  formats::write_u16(f.data() + 66, 320);
  f[68] = 1;
  Bytes data;
  for (std::size_t i = 0; i < pixels.size();) {
    std::size_t end = std::min(pixels.size(), i + 63);
    if (break_rows) end = std::min(end, (i / 320 + 1) * 320);
    std::size_t j = i + 1;
    while (j < end && pixels[j] == pixels[i]) ++j;
    if (j - i > 1 || pixels[i] >= 0xC0) data.push_back(static_cast<std::uint8_t>(0xC0 | (j - i)));
    data.push_back(pixels[i]);
    i = j;
  }
  data.resize(std::min(data.size(), keep_data));
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0x0C);
  for (std::size_t i = 0; i < 768; ++i) f.push_back(static_cast<std::uint8_t>(i * 71 + i / 3));
  return f;
}

void add_pictures(std::vector<Seed>& seeds) {
  constexpr std::size_t kPixels = 64000;
  Bytes solid(kPixels, 0x2A);
  Bytes bands(kPixels);  // every colour, in runs that end inside rows
  for (std::size_t i = 0; i < kPixels; ++i) bands[i] = static_cast<std::uint8_t>(i / 250);
  Bytes stripes(kPixels);  // colours of C0h and above: three rows of single pixels, then runs
  for (std::size_t i = 0; i < kPixels; ++i) {
    stripes[i] = static_cast<std::uint8_t>(0xC0 + (i < 960 ? i : i / 100) % 64);
  }
  Bytes noise(kPixels, 0);  // a band of pixels that never repeat, then a run
  for (std::size_t i = 0; i < 4000; ++i) noise[i] = static_cast<std::uint8_t>(i * 167 + i / 7);
  seeds.push_back({"pcx", "solid-runs-across-rows.pcx", pcx_file(solid, false)});
  seeds.push_back({"pcx", "solid-runs-within-rows.pcx", pcx_file(solid, true)});
  seeds.push_back({"pcx", "bands.pcx", pcx_file(bands, false)});
  seeds.push_back({"pcx", "high-colours.pcx", pcx_file(stripes, true)});
  seeds.push_back({"pcx", "noise.pcx", pcx_file(noise, false)});
  seeds.push_back({"pcx", "data-cut-short.pcx", pcx_file(bands, false, 300)});
}

// Input scripts using every action, relative frames, comments and CRLF.
void add_input_scripts(std::vector<Seed>& seeds) {
  const auto bytes = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  seeds.push_back({"input_script", "every-action.txt",
                   bytes("# a comment\n5 key a\n+1 down lshift\n+0 up lshift\n6 type Hi there!\n"
                         "20 mouse 319 199\n+1 press left\n+1 release left\n+1 click right\n"
                         "30 screenshot shot.png\n40 key 0xE048\n41 down f12\n42 up f12\n")});
  seeds.push_back({"input_script", "recorded.txt",
                   bytes("# input recorded by the emulated PC; replay with PCEMU_INPUT\r\n"
                         "1 mouse 160 100\r\n103 mouse 133 83\r\n123 down z\r\n123 up z\r\n"
                         "167 down esc\r\n167 up esc\r\n")});
}

// Palette files through save_PAL.
void add_palettes(std::vector<Seed>& seeds) {
  const std::string name = Scratch::fresh().path("seed.pal");
  rasterlib::save_PAL(varied_palette(0).data(), name.c_str());
  seeds.push_back({"load_pal", "varied.pal", read_all(name)});
  rasterlib::save_PAL(base::kDefaultPalette.data(), name.c_str());
  seeds.push_back({"load_pal", "mode-default.pal", read_all(name)});
}

// A PNG of any kind through libpng. Samples vary along rows and columns over
// `levels` values per channel, so that the number of colours is chosen.
struct PngKind {
  const char* name;
  unsigned width, height;
  int colour_type, depth;
  bool interlaced;
  unsigned levels;
  bool transparency;  // a tRNS chunk
};

unsigned png_channels(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    default:
      return 1;
  }
}

// The rows as PNG holds them: samples packed high bit first, 16-bit ones
// most significant byte first.
std::vector<Bytes> png_rows(const PngKind& k) {
  const unsigned channels = png_channels(k.colour_type);
  const unsigned top = k.colour_type == PNG_COLOR_TYPE_PALETTE ? 1 : (1u << k.depth) - 1;
  const std::size_t row_bits = std::size_t{k.width} * channels * unsigned(k.depth);
  std::vector<Bytes> rows(k.height, Bytes((row_bits + 7) / 8, 0));
  for (unsigned y = 0; y < k.height; ++y) {
    std::size_t bit = 0;
    for (unsigned x = 0; x < k.width; ++x) {
      for (unsigned c = 0; c < channels; ++c, bit += unsigned(k.depth)) {
        const unsigned step = (x * (3 + c) + y * (5 + 2 * c) + c * 7 + x / 4) % k.levels;
        const unsigned v = k.colour_type == PNG_COLOR_TYPE_PALETTE || k.levels == 1
                               ? step
                               : step * top / (k.levels - 1);
        if (k.depth == 16) {
          rows[y][bit / 8] = static_cast<std::uint8_t>(v >> 8);
          rows[y][bit / 8 + 1] = static_cast<std::uint8_t>(v);
        } else {
          rows[y][bit / 8] |= static_cast<std::uint8_t>(v << (8 - unsigned(k.depth) - bit % 8));
        }
      }
    }
  }
  return rows;
}

void append_to(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void no_flush(png_structp) {}

[[noreturn]] void png_write_failed(png_structp, png_const_charp message) {
  std::fprintf(stderr, "rasterkit fuzz: cannot make a PNG seed: %s\n", message);
  std::abort();
}

// Only plain data crosses libpng's calls, so its error handler may end the
// process without a jump back.
Bytes written_png(const PngKind& k, png_bytepp rows) {
  Bytes out;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_write_failed, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) png_write_failed(png, "no memory");
  png_set_write_fn(png, &out, append_to, no_flush);
  png_set_IHDR(png, info, k.width, k.height, k.depth, k.colour_type,
               k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color plte[256];
  png_byte alpha[256];
  png_color_16 trans{};
  if (k.colour_type == PNG_COLOR_TYPE_PALETTE) {
    for (unsigned i = 0; i < k.levels; ++i) {
      plte[i] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11),
                 static_cast<png_byte>(i * i)};
      alpha[i] = static_cast<png_byte>(i * 50);
    }
    png_set_PLTE(png, info, plte, static_cast<int>(k.levels));
  }
  if (k.transparency) {
    trans.gray = trans.red = trans.green = trans.blue = 1;
    png_set_tRNS(png, info, alpha, k.colour_type == PNG_COLOR_TYPE_PALETTE ? 3 : 0, &trans);
  }
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void add_pngs(std::vector<Seed>& seeds) {
  // Indexed, as the kit writes them: one colour, a few, all 256.
  for (const auto& [width, height, colours] :
       {std::tuple{1u, 1u, 1u}, std::tuple{5u, 3u, 7u}, std::tuple{40u, 30u, 256u}}) {
    Bytes pixels(std::size_t{width} * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint8_t>((i * 7 + i / width) % colours);
    }
    const Bytes palette = varied_palette(colours);
    Bytes palette8(768);
    for (std::size_t i = 0; i < palette8.size(); ++i) {
      palette8[i] = static_cast<std::uint8_t>(palette[i] << 2);
    }
    const auto png = formats::png::encode_indexed(
        width, height, pixels, std::span(palette8).first(std::size_t{3} * colours));
    if (!png) std::abort();
    seeds.push_back({"celconv",
                     "indexed-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
                         std::to_string(colours) + ".png",
                     png.value()});
  }
  constexpr int kPal = PNG_COLOR_TYPE_PALETTE, kGrey = PNG_COLOR_TYPE_GRAY,
                kGreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA, kRgb = PNG_COLOR_TYPE_RGB,
                kRgba = PNG_COLOR_TYPE_RGB_ALPHA;
  const PngKind kinds[] = {
      {"indexed-1bit", 9, 5, kPal, 1, false, 2, false},
      {"indexed-2bit-interlaced", 11, 9, kPal, 2, true, 4, true},
      {"indexed-4bit-transparent", 7, 6, kPal, 4, false, 13, true},
      {"grey-1bit", 17, 3, kGrey, 1, false, 2, false},
      {"grey-2bit", 6, 5, kGrey, 2, false, 4, false},
      {"grey-4bit-interlaced", 13, 11, kGrey, 4, true, 16, false},
      {"grey-8bit-transparent", 10, 7, kGrey, 8, false, 40, true},
      {"grey-16bit", 8, 9, kGrey, 16, false, 200, false},
      {"grey-alpha-8bit", 5, 5, kGreyAlpha, 8, false, 9, false},
      {"grey-alpha-16bit-interlaced", 9, 10, kGreyAlpha, 16, true, 5, false},
      {"rgb-1x1", 1, 1, kRgb, 8, false, 1, false},
      {"rgb-8bit", 12, 7, kRgb, 8, false, 5, false},
      {"rgb-8bit-interlaced", 19, 13, kRgb, 8, true, 6, true},
      {"rgb-16bit", 6, 11, kRgb, 16, false, 4, false},
      {"rgb-too-many-colours", 40, 30, kRgb, 8, false, 64, false},
      {"rgba-8bit", 7, 3, kRgba, 8, false, 3, false},
      {"rgba-16bit-interlaced", 10, 10, kRgba, 16, true, 4, false},
  };
  for (const PngKind& k : kinds) {
    std::vector<Bytes> rows = png_rows(k);
    std::vector<png_bytep> pointers;
    for (Bytes& r : rows) pointers.push_back(r.data());
    seeds.push_back({"celconv", std::string(k.name) + ".png", written_png(k, pointers.data())});
  }
}

// A 9 x 5 BMP of run-length codes with the 40-byte header and a colour
// table of `palette8`'s first entries.
Bytes run_length_bmp(bool four_bits, const Bytes& palette8, const Bytes& codes) {
  const std::uint32_t entries = four_bits ? 16 : 256, offset = 14 + 40 + 4 * entries;
  // Sized whole and filled in place: inserting the codes after the header
  // makes GCC's optimiser warn of bounds the insert never crosses.
  Bytes b(offset + codes.size(), 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, offset + static_cast<std::uint32_t>(codes.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, 9);
  put32(22, 5);
  b[26] = 1;
  b[28] = four_bits ? 4 : 8;
  put32(30, four_bits ? 2 : 1);
  put32(34, static_cast<std::uint32_t>(codes.size()));
  put32(46, entries);
  for (std::uint32_t k = 0; k < entries; ++k) {
    for (int c = 0; c < 3; ++c) b[54 + 4 * k + c] = palette8[3 * k + 2 - c];
  }
  std::copy(codes.begin(), codes.end(), b.begin() + offset);
  return b;
}

// RLE8 and RLE4 BMPs whose codes reach every path: runs, one cut at its
// row's end, stored pixels with and without a pad, a move, end-of-row and
// an early end-of-picture.
void add_run_length_bmps(std::vector<Seed>& seeds, const Bytes& palette8) {
  // A line of codes a row, bottom row first; the third one's move lands
  // in the fourth.
  // clang-format off
  const Bytes rle8 = {12, 3, 0, 0,
                      0, 5, 1, 2, 3, 4, 5, 0, 4, 6, 0, 0,
                      0, 4, 7, 8, 9, 10, 0, 2, 2, 1,
                      3, 11, 0, 0,
                      5, 12, 0, 1};
  const Bytes rle4 = {12, 0x12, 0, 0,
                      0, 5, 0x34, 0x56, 0x70, 0, 4, 0x67, 0, 0,
                      0, 4, 0x89, 0xAB, 0, 2, 1, 1,
                      2, 0xCD, 0, 0,
                      3, 0xEF, 0, 1};
  // clang-format on
  seeds.push_back({"celconv", "rle8.bmp", run_length_bmp(false, palette8, rle8)});
  seeds.push_back({"celconv", "rle4.bmp", run_length_bmp(true, palette8, rle4)});
}

// Pictures of other programs' formats that the converter reads wherever it
// reads a PNG, and text palettes: a GIF with a transparent entry, an 8-bit
// BMP and run-length ones, PCX pictures of 24 bits and of 4 bits in planes and packed.
void add_other_pictures(std::vector<Seed>& seeds) {
  const Bytes palette8 = varied_palette(5);
  Bytes pixels(9 * 5);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
  const auto gif = formats::gif::encode_indexed(9, 5, pixels.data(), palette8.data(), 0);
  if (gif) seeds.push_back({"celconv", "clear-zero.gif", gif.value()});
  seeds.push_back({"celconv", "eight-bit.bmp",
                   formats::bmp::encode_indexed(9, 5, pixels.data(), palette8.data())});
  add_run_length_bmps(seeds, palette8);
  auto header = [](unsigned bits, unsigned planes, unsigned bpl) {
    Bytes h(128, 0);
    h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = static_cast<std::uint8_t>(bits);
    h[4] = 3, h[6] = 2;  // the window starts at (3, 2)
    h[8] = 3 + 8, h[10] = 2 + 4;
    for (int i = 16; i < 64; ++i) h[i] = static_cast<std::uint8_t>(i * 29);
    h[65] = static_cast<std::uint8_t>(planes);
    h[66] = static_cast<std::uint8_t>(bpl);
    return h;
  };
  // 9 x 5 pixels: lines of 2 bytes a plane at 1 bit, 5 bytes packed at 4 bits,
  // 10 bytes (9 and a pad) a plane at 8 bits.
  struct Kind {
    const char* name;
    unsigned bits, planes, bpl;
  };
  for (const Kind& k : {Kind{"planar-16.pcx", 1, 4, 2}, Kind{"packed-16.pcx", 4, 1, 5},
                        Kind{"rgb-24.pcx", 8, 3, 10}}) {
    Bytes f = header(k.bits, k.planes, k.bpl);
    for (unsigned i = 0; i < 5 * k.planes * k.bpl; ++i) {
      const std::uint8_t v = static_cast<std::uint8_t>(i * 53 % 0xC0);
      if (i % 7 == 0) f.push_back(0xC1);
      f.push_back(v);
    }
    seeds.push_back({"celconv", k.name, f});
  }
  const std::string gpl =
      formats::encode_gpl(Bytes(palette8.begin(), palette8.begin() + 48), "seed");
  const std::string jasc = formats::encode_jasc(Bytes(palette8.begin(), palette8.begin() + 48));
  seeds.push_back({"codecs", "sixteen.gpl", Bytes(gpl.begin(), gpl.end())});
  seeds.push_back({"codecs", "sixteen-jasc.pal", Bytes(jasc.begin(), jasc.end())});
}

// The kit's own files for the converter's info, as long as they are small
// enough to keep the fuzzer's inputs short.
void add_kit_files_for_info(std::vector<Seed>& seeds) {
  constexpr std::size_t kLongest = 16 * 1024;
  const std::size_t count = seeds.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Seed& s = seeds[i];
    if (s.target == "celconv" || s.bytes.size() > kLongest) continue;
    seeds.push_back({"celconv", s.target + "-" + s.name, s.bytes});
  }
}

}  // namespace

std::vector<Seed> seed_files() {
  std::vector<Seed> seeds;
  add_cels(seeds);
  add_tiles(seeds);
  add_sprite_sets(seeds);
  add_pictures(seeds);
  add_palettes(seeds);
  add_input_scripts(seeds);
  add_pngs(seeds);
  add_other_pictures(seeds);
  add_kit_files_for_info(seeds);
  // The memory codecs see every kind of file the readers and tools see;
  // the converter's reads and commands see the converter's seeds.
  const std::size_t made = seeds.size();
  for (std::size_t i = 0; i < made; ++i) {
    if (seeds[i].target == "celconv") {
      seeds.push_back({"celconv_reads", seeds[i].name, seeds[i].bytes});
      seeds.push_back({"celconv_commands", seeds[i].name, seeds[i].bytes});
    }
  }
  for (std::size_t i = 0; i < made; ++i) {
    if (seeds[i].target != "greyout" && seeds[i].target != "tiltsmall") {
      seeds.push_back({"codecs", seeds[i].target + "-" + seeds[i].name, seeds[i].bytes});
    }
  }
  return seeds;
}

}  // namespace fuzzcheck
