// Writes an example tile for the shear tools: a square CEL, 128 x 128 or
// 32 x 32, showing a white letter F with a black bar over a rainbow of
// vertical bands. The picture is asymmetric both ways and the bands are
// upright, so a shear turns them into diagonals at a glance.
//
//   make_example_tile <file> [128|32]
//
// Exit status 0 on success, 1 on failure. An existing file is replaced whole
// or not at all.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/file_replace.h"
#include "base/standard_output.h"
#include "formats/cel.h"

namespace {

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kWhite = 255;
constexpr int kHues = 240;  // entries 1-240 go once round the colour wheel

// Black, a wheel of fully saturated hues, a ramp of greys, white; 6-bit levels.
void fill_palette(std::uint8_t* pal) {
  constexpr int kTop = base::kHighestLevel;
  std::memset(pal, 0, formats::cel::kPaletteSize);
  for (int h = 0; h < kHues; ++h) {
    int sector = h / 40;
    int rise = (h % 40) * kTop / 40;
    int fall = kTop - rise;
    int r = 0, g = 0, b = 0;
    switch (sector) {
      case 0:
        r = kTop, g = rise;
        break;
      case 1:
        r = fall, g = kTop;
        break;
      case 2:
        g = kTop, b = rise;
        break;
      case 3:
        g = fall, b = kTop;
        break;
      case 4:
        r = rise, b = kTop;
        break;
      default:
        r = kTop, b = fall;
        break;
    }
    std::uint8_t* e = pal + 3 * (1 + h);
    e[0] = static_cast<std::uint8_t>(r);
    e[1] = static_cast<std::uint8_t>(g);
    e[2] = static_cast<std::uint8_t>(b);
  }
  for (int k = kHues + 1; k < int{base::kPaletteEntries}; ++k) {
    auto level = static_cast<std::uint8_t>((k - kHues - 1) * kTop / (255 - kHues - 1));
    std::memset(pal + 3 * k, level, 3);
  }
}

// Pixels from..to-1 of a row.
void fill_run(std::uint8_t* row, std::uint8_t colour, std::size_t from, std::size_t to) {
  std::memset(row + from, colour, to - from);
}

void draw_picture(std::uint8_t* pixels, std::size_t n) {
  const std::size_t unit = n / 8;
  for (std::size_t y = 0; y < n; ++y) {
    std::uint8_t* row = pixels + y * n;
    // Eight upright bands round the wheel.
    for (std::size_t x = 0; x < n; ++x)
      row[x] = static_cast<std::uint8_t>(1 + (x / unit) * (kHues / 8));
    // The letter F: a stem on the left, a long top arm and a shorter middle one.
    if (y >= unit && y < 7 * unit) fill_run(row, kWhite, unit, 2 * unit);
    if (y >= unit && y < 2 * unit) fill_run(row, kWhite, 2 * unit, 6 * unit);
    if (y >= 3 * unit + unit / 2 && y < 4 * unit + unit / 2)
      fill_run(row, kWhite, 2 * unit, 4 * unit + unit / 2);
    // A black bar low on the right.
    if (y >= 5 * unit && y < 6 * unit) fill_run(row, kBlack, 5 * unit, 7 * unit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  base::check_standard_output_at_exit("make_example_tile");
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::puts("Usage: make_example_tile <file> [128|32]");
    return 0;
  }
  // A name that looks like an option is a mistyped one, not a file to create.
  bool usable = (argc == 2 || argc == 3) && argv[1][0] != '-';
  std::size_t n = 128;
  if (argc == 3) {
    if (std::strcmp(argv[2], "32") == 0)
      n = 32;
    else if (std::strcmp(argv[2], "128") != 0)
      usable = false;
  }
  if (!usable) {
    std::puts("Usage: make_example_tile <file> [128|32]");
    return 1;
  }
  const char* name = argv[1];

  std::vector<std::uint8_t> file(formats::cel::file_size(n, n));
  const auto side = static_cast<std::uint16_t>(n);
  const formats::cel::Header header = formats::cel::make_header(side, side);
  std::memcpy(file.data(), header.bytes, formats::cel::kHeaderSize);
  fill_palette(file.data() + formats::cel::kPaletteOffset);
  draw_picture(file.data() + formats::cel::kPixelOffset, n);

  base::FileReplacement out;
  if (!out.begin_or_create(name) || !out.write_all(file.data(), file.size()) || !out.commit()) {
    std::puts("Could not write to file");
    return 1;
  }
  return 0;
}
