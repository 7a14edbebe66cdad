// PNG images to the kit's pictures and palettes, and back.
#include "tools/convert/png_pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "tools/convert/colour_levels.h"
#include "tools/convert/output_file.h"

namespace celconv {
namespace {

using Rgb = std::uint32_t;  // red << 16 | green << 8 | blue, 8 bits each

// Red ends up in the highest byte, so comparing two packed values orders them by red, then green,
// then blue, which the sorts and searches below depend on. `p` must have three readable bytes.
Rgb rgb_at(const std::uint8_t* p) {
  return static_cast<Rgb>(p[0]) << 16 | static_cast<Rgb>(p[1]) << 8 | p[2];
}

// The buffer holds "#", six digits and the terminating zero exactly, so `c` must stay below 1 <<
// 24, as the values from rgb_at do.
std::string hex_colour(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(c));
  return text;
}

// The colour of palette entry `index` of an indexed PNG; black past its end.
Rgb plte_colour(const PngImage& png, unsigned index) {
  // The test is on the last byte of the triple, so a partial entry at the end is not read. With a
  // 48-byte palette, entry 15 tests byte 47 and is read, while entry 16 tests byte 50 and gives
  // black.
  return 3 * index + 2 < png.palette.size() ? rgb_at(png.palette.data() + 3 * index) : 0;
}

// Palette entry k as 6-bit levels, from an 8-bit colour.
void put_levels(std::uint8_t* entry, Rgb c) {
  entry[0] = level_from_channel(static_cast<std::uint8_t>(c >> 16));
  entry[1] = level_from_channel(static_cast<std::uint8_t>(c >> 8));
  entry[2] = level_from_channel(static_cast<std::uint8_t>(c));
}

// Packs the levels in the layout of rgb_at but does not scale them, so the result may be compared
// only with other packed levels, not with an 8-bit colour.
Rgb levels_rgb(const std::uint8_t* entry) {
  return static_cast<Rgb>(entry[0]) << 16 | static_cast<Rgb>(entry[1]) << 8 | entry[2];
}

// The distinct colours of an image's red, green, blue triples, in increasing
// order; nothing when there are more than `most`.
std::optional<std::vector<Rgb>> distinct_colours(const std::vector<std::uint8_t>& rgb,
                                                 std::size_t most) {
  // 2^24 bits take 262,144 words, 2 MB, whatever the size of the image, and the test for each
  // pixel is then a single lookup.
  std::vector<std::uint64_t> seen((1u << 24) / 64);  // one bit for each colour
  std::vector<Rgb> colours;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    const Rgb c = rgb_at(rgb.data() + i);
    std::uint64_t& word = seen[c >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (c & 63);
    if (word & bit) continue;
    word |= bit;
    // Only a colour not seen before gets here, so an image of exactly `most` colours passes and
    // the next new colour ends the scan.
    if (colours.size() == most) return std::nullopt;
    colours.push_back(c);
  }
  std::sort(colours.begin(), colours.end());
  return colours;
}

}  // namespace

Picture picture_from_png(const PngImage& png, const std::string& name, const std::string& limit) {
  Picture p;
  p.width = png.width;
  p.height = png.height;
  if (png.indexed) {
    p.pixels = png.pixels;
    for (unsigned k = 0; k < kPaletteEntries; ++k)
      put_levels(&p.palette[3 * k], plte_colour(png, k));
    return p;
  }
  const std::optional<std::vector<Rgb>> found = distinct_colours(png.pixels, kPaletteEntries);
  if (!found) fail(name, "more than " + std::to_string(kPaletteEntries) + " colours; " + limit);
  const std::vector<Rgb>& colours = *found;
  // Distinct 8-bit colours can round to the same 6-bit levels. Each still keeps an entry of its
  // own, so entry k stands for colours[k], as the index search below needs.
  for (std::size_t k = 0; k < colours.size(); ++k) put_levels(&p.palette[3 * k], colours[k]);
  p.pixels.resize(std::size_t{p.width} * p.height);
  const std::uint8_t* in = png.pixels.data();
  for (std::uint8_t& index : p.pixels) {
    // The search lands on an exact match, since `colours` was gathered from these same pixels, and
    // the offset is at most 255, so the cast loses nothing.
    index = static_cast<std::uint8_t>(std::lower_bound(colours.begin(), colours.end(), rgb_at(in)) -
                                      colours.begin());
    in += 3;
  }
  return p;
}

std::vector<std::uint8_t> indices_in_palette(const PngImage& png, const Palette& palette,
                                             const std::string& name) {
  // `palette` plays no part here: the indices go back as they are, even where the PNG's own
  // colours differ from it.
  if (png.indexed) return png.pixels;
  // The first entry of each colour, as levels packed like an Rgb.
  std::vector<std::pair<Rgb, std::uint8_t>> entries;
  for (unsigned k = 0; k < kPaletteEntries; ++k) {
    entries.emplace_back(levels_rgb(&palette[3 * k]), static_cast<std::uint8_t>(k));
  }
  // A stable sort leaves equal colours in index order, so lower_bound finds the lowest of them:
  // with entries 0 and 255 both black, a black pixel becomes 0.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::uint8_t> indices(std::size_t{png.width} * png.height);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const Rgb c = rgb_at(png.pixels.data() + 3 * i);
    std::uint8_t levels[3];
    put_levels(levels, c);
    // The match is made in 6-bit levels because `palette` holds nothing finer, so 8-bit colours
    // that differ slightly can find the same entry.
    const Rgb want = levels_rgb(levels);
    auto it = std::lower_bound(entries.begin(), entries.end(), want,
                               [](const auto& e, Rgb v) { return e.first < v; });
    if (it == entries.end() || it->first != want) {
      fail(name, "the colour " + hex_colour(c) + " at (" + std::to_string(i % png.width) + ", " +
                     std::to_string(i / png.width) + ") is not in the palette");
    }
    indices[i] = it->second;
  }
  return indices;
}

void write_png(const std::string& name, unsigned width, unsigned height,
               const std::vector<std::uint8_t>& pixels, const Palette& levels8) {
  write_output(name, [&](base::FileReplacement& out) {
    write_indexed_png(out, name, width, height, pixels.data(), levels8.data());
  });
}

namespace {

// 6-bit and 8-bit palettes share the type Palette, so the compiler will not notice a missing
// conversion. Both callers below scale here before handing the palette to code that takes 8-bit
// channels.
Palette channels_of(const Palette& levels) {
  Palette levels8;
  for (std::size_t i = 0; i < kPaletteBytes; ++i) levels8[i] = channel_from_level(levels[i]);
  return levels8;
}

}  // namespace

void write_png(const std::string& name, const Picture& picture) {
  write_png(name, picture.width, picture.height, picture.pixels, channels_of(picture.palette));
}

std::vector<std::uint8_t> encode_png(const std::string& name, const Picture& picture) {
  const Palette levels8 = channels_of(picture.palette);
  return value_or_fail(
      name, formats::png::encode_indexed(picture.width, picture.height, picture.pixels, levels8));
}

Picture swatch(const Palette& palette) {
  Picture p;
  p.width = p.height = kSwatchCells * kSwatchCell;
  p.palette = palette;
  p.pixels.resize(std::size_t{p.width} * p.height);
  for (unsigned y = 0; y < p.height; ++y) {
    std::uint8_t* row = p.pixels.data() + std::size_t{y} * p.width;
    for (unsigned x = 0; x < p.width; ++x) {
      // The pixel at (37, 20) lies in row 1, column 2 and gets index 18. The largest index, 15 *
      // 16 + 15 = 255, still fits the byte.
      row[x] = static_cast<std::uint8_t>((y / kSwatchCell) * kSwatchCells + x / kSwatchCell);
    }
  }
  return p;
}

Palette palette_from_swatch(const PngImage& png, const std::string& name) {
  const unsigned cell = png.width / kSwatchCells;
  if (png.width != png.height || png.width % kSwatchCells != 0 || cell == 0) {
    fail(name, "a " + std::to_string(png.width) + " x " + std::to_string(png.height) +
                   " picture; a palette swatch is a square of 16 x 16 cells, each 1 to " +
                   std::to_string(kSwatchMaxCell) + " pixels on a side");
  }
  auto colour_at = [&](unsigned x, unsigned y) {
    const std::size_t i = std::size_t{y} * png.width + x;
    return png.indexed ? plte_colour(png, png.pixels[i]) : rgb_at(png.pixels.data() + 3 * i);
  };
  Palette palette{};
  for (unsigned k = 0; k < kPaletteEntries; ++k) {
    const unsigned x0 = (k % kSwatchCells) * cell;
    const unsigned y0 = (k / kSwatchCells) * cell;
    const Rgb c = colour_at(x0, y0);
    for (unsigned y = y0; y < y0 + cell; ++y) {
      for (unsigned x = x0; x < x0 + cell; ++x) {
        // Colours are compared in full 8-bit form, before rounding, so a cell with two shades that
        // would round to the same levels is refused too.
        if (colour_at(x, y) != c) {
          fail(name, "swatch cell " + std::to_string(k) + " (row " + std::to_string(k / 16) +
                         ", column " + std::to_string(k % 16) +
                         ") is not all one colour: a swatch's cells each hold one palette entry");
        }
      }
    }
    put_levels(&palette[3 * k], c);
  }
  return palette;
}

}  // namespace celconv
