// Seed files, written through save_CEL and the kit's other writers from
// pictures chosen to reach every path: empty, one pixel, odd sizes, the
// largest sides, and the sizes at which greyout's limits lie.
#include "fuzz/checks/seeds.h"

#include <cstdint>
#include <utility>

#include "formats/cel_format.h"
#include "pc/machine.h"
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

}  // namespace

std::vector<Seed> seed_files() {
  std::vector<Seed> seeds;
  add_cels(seeds);
  add_tiles(seeds);
  return seeds;
}

}  // namespace fuzzcheck
