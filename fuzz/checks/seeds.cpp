// Seed files, written through save_CEL, save_RSD and save_PAL (and, for PCX,
// which the kit only reads, a small encoder here) from pictures chosen to
// reach every path: empty, one pixel, odd sizes, the largest sides, the sizes
// at which greyout's limits lie, runs across rows and colours of C0h and up.
#include "fuzz/checks/seeds.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "formats/cel_format.h"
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
    cel::write_u16(tile.data() + cel::kXOffset, 17);
    cel::write_u16(tile.data() + cel::kYOffset, 0xFFFF);
    cel::write_u32(tile.data() + cel::kSizeOffset, 0);
    for (std::size_t i = cel::kReservedOffset; i < cel::kHeaderSize; ++i) tile[i] = 0xEE;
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
  cel::write_u16(f.data() + 8, 319);
  cel::write_u16(f.data() + 10, 199);
  f[65] = 1;
  cel::write_u16(f.data() + 66, 320);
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

// Palette files through save_PAL.
void add_palettes(std::vector<Seed>& seeds) {
  const std::string name = Scratch::fresh().path("seed.pal");
  rasterlib::save_PAL(varied_palette(0).data(), name.c_str());
  seeds.push_back({"load_pal", "varied.pal", read_all(name)});
  rasterlib::save_PAL(pc::kDefaultPalette.data(), name.c_str());
  seeds.push_back({"load_pal", "mode-default.pal", read_all(name)});
}

}  // namespace

std::vector<Seed> seed_files() {
  std::vector<Seed> seeds;
  add_cels(seeds);
  add_tiles(seeds);
  add_sprite_sets(seeds);
  add_pictures(seeds);
  add_palettes(seeds);
  return seeds;
}

}  // namespace fuzzcheck
