// Matching pictures' colours to the kit's indices, transparency, and the
// layout of sprite sheets, in memory.
#include "formats/colour_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/colour.h"
#include "formats/original.h"
#include "tools/convert/sheets.h"

namespace {

using celconv::Failure;
using formats::match_colours;
using formats::MatchRules;
using formats::Palette;
using formats::Raster;
using Bytes = std::vector<std::uint8_t>;

// A palette of 256 distinct 6-bit colours, entry 17 a second black.
Palette game_palette() {
  Palette p{};
  for (unsigned k = 1; k < 256; ++k) {
    p[3 * k] = static_cast<std::uint8_t>(k % 64);
    p[3 * k + 1] = static_cast<std::uint8_t>(k / 64 * 16 + 1);
    p[3 * k + 2] = static_cast<std::uint8_t>((k * 5) % 64);
  }
  p[3 * 17] = p[3 * 17 + 1] = p[3 * 17 + 2] = 0;
  return p;
}

Bytes rgb8(const Palette& p, unsigned k) {
  return {base::channel_from_level(p[3 * k]), base::channel_from_level(p[3 * k + 1]),
          base::channel_from_level(p[3 * k + 2])};
}

Raster indexed(unsigned width, unsigned height, Bytes pixels, Bytes colours, Bytes alpha = {}) {
  Raster r;
  r.width = width, r.height = height, r.indexed = true;
  r.pixels = std::move(pixels), r.colours = std::move(colours), r.alpha = std::move(alpha);
  return r;
}

Raster rgba(unsigned width, unsigned height, const std::vector<Bytes>& pixels) {
  Raster r;
  r.width = width, r.height = height;
  for (const Bytes& p : pixels) r.pixels.insert(r.pixels.end(), p.begin(), p.end());
  return r;
}

std::string failure_of(const Raster& r, const MatchRules& rules) {
  const formats::Result<formats::Matched> m = match_colours(r, rules, "limit");
  return m ? "(no failure)" : m.message();
}

TEST(ColourMatch, ACompactedPaletteComesBackToTheGamesIndices) {
  const Palette game = game_palette();
  // Entries reordered and cut to the colours used, as an editor saves them:
  // the picture's entry 0 shows game colour 200, entry 1 colour 1, entry 2
  // colour 9 (index 2 is right in both by chance only when the colours agree).
  Bytes colours;
  for (unsigned k : {200u, 1u, 9u}) {
    const Bytes c = rgb8(game, k);
    colours.insert(colours.end(), c.begin(), c.end());
  }
  const Raster r = indexed(3, 2, {0, 1, 2, 2, 1, 0}, colours);
  MatchRules rules;
  rules.target = &game;
  const formats::Matched m = match_colours(r, rules, "limit").value();
  EXPECT_EQ(m.picture.pixels, (Bytes{200, 1, 9, 9, 1, 200}));
  EXPECT_EQ(m.picture.palette, game);
  EXPECT_EQ(m.moved, 0u);

  // An index that already shows its colour keeps it, even where an earlier
  // entry shows the same colour.
  Bytes with17(18 * 3, 0);
  const Raster keeps = indexed(1, 1, {17}, with17);
  EXPECT_EQ(match_colours(keeps, rules, "limit").value().picture.pixels, Bytes{17});
}

TEST(ColourMatch, AColourOutsideThePaletteIsRefusedOrMovedToTheNearest) {
  const Palette game = game_palette();
  Bytes off = rgb8(game, 70);
  off[2] ^= 0x10;  // two 6-bit levels of blue away from entry 70
  const Raster r = rgba(2, 1, {{off[0], off[1], off[2], 255}, {0, 0, 0, 255}});
  MatchRules rules;
  rules.target = &game;
  EXPECT_NE(failure_of(r, rules).find("at (0, 0) is not in the palette (--nearest"),
            std::string::npos)
      << failure_of(r, rules);
  rules.nearest = true;
  const formats::Matched m = match_colours(r, rules, "limit").value();
  std::uint8_t levels[3];
  for (int c = 0; c < 3; ++c) levels[c] = base::level_from_channel(off[c]);
  unsigned best = ~0u, best_k = 0;
  for (unsigned k = 0; k < 256; ++k) {
    const unsigned d = formats::colour_distance(levels, &game[3 * k]);
    if (d < best) best = d, best_k = k;
  }
  EXPECT_EQ(m.picture.pixels[0], best_k);
  EXPECT_EQ(m.picture.pixels[1], 0);
  EXPECT_EQ(m.moved, 1u);
}

TEST(ColourMatch, TransparentPixelsTakeIndexZeroAndOpaqueOnesStayOffIt) {
  const Palette game = game_palette();
  const Bytes clear = {9, 9, 9, 0};
  const Bytes black = {0, 0, 0, 255};
  Bytes half = rgb8(game, 70);
  half.push_back(128);  // partly transparent counts as opaque
  const Raster r = rgba(3, 1, {clear, black, half});

  // Its own palette: entry 0 kept free, the colours after it.
  const formats::Matched own = match_colours(r, MatchRules{}, "limit").value();
  EXPECT_EQ(own.picture.pixels, (Bytes{0, 1, 2}));
  EXPECT_EQ(own.picture.palette[3 * 2], game[3 * 70]);

  // Into the game's palette, black goes to its other black, entry 17.
  MatchRules rules;
  rules.target = &game;
  EXPECT_EQ(match_colours(r, rules, "limit").value().picture.pixels, (Bytes{0, 17, 70}));

  // Without a second black, the opaque black would be transparent: refused,
  // unless asked for, or moved with --nearest.
  Palette one_black = game;
  one_black[3 * 17] = 1;
  rules.target = &one_black;
  EXPECT_NE(failure_of(r, rules).find("the opaque pixel at (1, 0) takes index 0"),
            std::string::npos);
  rules.opaque_zero = true;
  EXPECT_EQ(match_colours(r, rules, "limit").value().picture.pixels[1], 0);
  rules.opaque_zero = false;
  rules.nearest = true;
  const formats::Matched moved = match_colours(r, rules, "limit").value();
  EXPECT_NE(moved.picture.pixels[1], 0);
  EXPECT_EQ(moved.moved, 1u);

  // Without transparent pixels, black is entry 0 as before.
  const Raster opaque = rgba(1, 1, {black});
  rules = MatchRules{};
  rules.target = &game;
  EXPECT_EQ(match_colours(opaque, rules, "limit").value().picture.pixels, Bytes{0});
}

TEST(ColourMatch, ATransparentPaletteEntryIsIndexZero) {
  Bytes colours(18, 40);
  colours[3 * 5] = 255;  // the transparent entry's colour, to see it move
  const Raster r = indexed(3, 1, {5, 2, 0}, colours, {255, 255, 255, 255, 255, 0});
  // An editor's transparent entry 5 changes places with entry 0: the opaque
  // pixel of entry 0 follows its colour to entry 5.
  const formats::Matched exchanged = match_colours(r, MatchRules{}, "limit").value();
  EXPECT_EQ(exchanged.picture.pixels, (Bytes{0, 2, 5}));
  EXPECT_EQ(exchanged.exchanged, 5);
  EXPECT_EQ(exchanged.picture.palette[0], 63);
  EXPECT_EQ(exchanged.picture.palette[3 * 5], 10);
  MatchRules rules;
  rules.opaque_zero = true;
  EXPECT_EQ(match_colours(r, rules, "limit").value().picture.pixels, (Bytes{0, 2, 0}));
}

TEST(ColourMatch, TooManyColoursNameTheLimit) {
  // Colours are counted as a CEL holds them, by their 6-bit levels.
  auto channel = [](unsigned level) { return static_cast<std::uint8_t>(level << 2 | level >> 4); };
  std::vector<Bytes> pixels;
  for (unsigned i = 0; i < 256; ++i) pixels.push_back({channel(i % 64), channel(i / 64), 2, 255});
  EXPECT_EQ(failure_of(rgba(256, 1, pixels), MatchRules{}), "(no failure)");
  pixels.back()[3] = 0;
  pixels.push_back({channel(7), channel(7), channel(7), 255});
  EXPECT_NE(failure_of(rgba(257, 1, pixels), MatchRules{}).find("more than 255 colours besides"),
            std::string::npos);
}

// A picture of colours gets a palette of exactly those colours in increasing
// red, green, blue order, whatever order and how often they come in: 256
// colours of 6-bit levels, scattered so that neighbours in the picture are
// far apart in the palette and runs are short, give each pixel the entry of
// its colour. Both ways of handing over the picture agree, and a 257th
// colour is one too many.
TEST(ColourMatch, AScatteredPictureOfColoursGetsItsColoursInOrder) {
  Palette levels{};
  for (unsigned k = 0; k < 256; ++k) {
    levels[3 * k] = static_cast<std::uint8_t>((k * 37) % 64);
    levels[3 * k + 1] = static_cast<std::uint8_t>(k / 64 * 20);
    levels[3 * k + 2] = static_cast<std::uint8_t>((k * 11) % 64);
  }
  std::vector<Bytes> pixels;
  std::vector<unsigned> colour_of;
  for (unsigned i = 0; i < 3 * 256; ++i) {
    const unsigned k = (i * 97 + i / 256) % 256;
    Bytes c = rgb8(levels, k);
    c.push_back(255);
    pixels.push_back(c);
    colour_of.push_back(k);
  }
  const Raster r = rgba(3 * 256, 1, pixels);
  const formats::Result<formats::Matched> copied = match_colours(r, MatchRules{}, "limit");
  ASSERT_TRUE(copied) << copied.message();
  const formats::Picture& p = copied.value().picture;
  for (unsigned e = 1; e < 256; ++e) {
    const Bytes before(p.palette.begin() + 3 * (e - 1), p.palette.begin() + 3 * e);
    const Bytes here(p.palette.begin() + 3 * e, p.palette.begin() + 3 * e + 3);
    EXPECT_LT(before, here) << "entry " << e;
  }
  for (std::size_t i = 0; i < colour_of.size(); ++i) {
    const std::uint8_t* shown = p.palette.data() + 3 * p.pixels[i];
    const std::uint8_t* wanted = levels.data() + 3 * colour_of[i];
    ASSERT_TRUE(std::equal(shown, shown + 3, wanted)) << "pixel " << i;
  }
  Raster moved = r;
  const formats::Result<formats::Matched> taken =
      match_colours(std::move(moved), MatchRules{}, "limit");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken.value().picture.pixels, p.pixels);
  EXPECT_EQ(taken.value().picture.palette, p.palette);

  pixels.push_back({1, 2, 3, 255});  // no level triple above makes this colour
  EXPECT_NE(failure_of(rgba(3 * 256 + 1, 1, pixels), MatchRules{}).find("limit"),
            std::string::npos);
}

// A palette that came with 8-bit colours is matched at that precision: a
// PCX's colours that are not scaled 6-bit levels (0x4B is 18.75 levels)
// find their entry although their nearest levels differ from the entry's
// levels taken as the library takes them (divided by 4).
TEST(ColourMatch, APaletteOf8BitColoursMatchesThoseColoursExactly) {
  Bytes colours8(768, 0);
  const Bytes grey_blue = {0x4B, 0x4B, 0x73};
  std::copy(grey_blue.begin(), grey_blue.end(), colours8.begin() + 3 * 5);
  Palette quartered{};
  for (std::size_t i = 0; i < 768; ++i) quartered[i] = static_cast<std::uint8_t>(colours8[i] / 4);
  ASSERT_NE(base::level_from_channel(0x4B), 0x4B / 4);  // the two rules disagree here

  const Raster r = rgba(2, 1, {{0x4B, 0x4B, 0x73, 255}, {0, 0, 0, 255}});
  MatchRules rules;
  rules.target = &quartered;
  EXPECT_NE(failure_of(r, rules).find("the colour #4B4B73 at (0, 0) is not in the palette"),
            std::string::npos);
  rules.target_colours = colours8;
  EXPECT_EQ(match_colours(r, rules, "limit").value().picture.pixels, (Bytes{5, 0}));
  // An indexed picture whose entry shows that colour keeps its index.
  const Raster same = indexed(1, 1, {5}, colours8);
  EXPECT_EQ(match_colours(same, rules, "limit").value().picture.pixels, Bytes{5});
  // Without a target, the rule for an indexed picture's own entries.
  MatchRules own;
  own.levels = formats::LevelRule::kQuarter;
  EXPECT_EQ(match_colours(same, own, "limit").value().picture.palette, quartered);
}

TEST(Sheets, CutAndLaidOutAgainGiveTheSameCells) {
  celconv::Picture sheet;
  sheet.width = 6, sheet.height = 4;
  for (unsigned i = 0; i < 24; ++i) sheet.pixels.push_back(static_cast<std::uint8_t>(i + 1));
  const auto cells = celconv::cut_sheet(sheet, 2, 2, 0, "s.png");
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(cells[1].pixels, (Bytes{3, 4, 9, 10}));
  EXPECT_EQ(cells[3].pixels, (Bytes{13, 14, 19, 20}));
  const celconv::Picture again = celconv::lay_out_sheet(cells, 3, sheet.palette, "s.rsd");
  EXPECT_EQ(again.pixels, sheet.pixels);

  // Five of them, three to a row: the sixth cell stays colour 0.
  const auto five = celconv::cut_sheet(sheet, 2, 2, 5, "s.png");
  const celconv::Picture partial = celconv::lay_out_sheet(five, 3, sheet.palette, "s.rsd");
  EXPECT_EQ(partial.pixels[4 * 6 - 1], 0);
  EXPECT_EQ(celconv::cut_sheet(partial, 2, 2, 5, "s.png")[4].pixels, five[4].pixels);

  EXPECT_THROW(celconv::cut_sheet(sheet, 4, 2, 0, "s.png"), Failure);
  EXPECT_THROW(celconv::cut_sheet(sheet, 2, 2, 7, "s.png"), Failure);
}

TEST(Sheets, GridsAreReadAsWidthByHeight) {
  unsigned w = 0, h = 0;
  EXPECT_TRUE(celconv::parse_grid("16x24", w, h));
  EXPECT_EQ(w, 16u);
  EXPECT_EQ(h, 24u);
  for (const char* bad : {"16", "x16", "16x", "0x4", "4x-1", "1x2x3", "123456x2"}) {
    EXPECT_FALSE(celconv::parse_grid(bad, w, h)) << bad;
  }
}

TEST(Preview, EnlargementRepeatsPixelsAndTheAspectStretchesRows) {
  celconv::Picture p;
  p.width = 2, p.height = 5;
  p.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const celconv::Picture x3 = celconv::enlarged(p, 3, false);
  EXPECT_EQ(x3.width, 6u);
  EXPECT_EQ(x3.height, 15u);
  EXPECT_EQ(x3.pixels[6 * 14 + 5], 10);
  EXPECT_EQ(x3.pixels[6 * 2 + 2], 1);
  EXPECT_EQ(x3.pixels[6 * 3 + 3], 4);
  const celconv::Picture tall = celconv::enlarged(p, 1, true);
  EXPECT_EQ(tall.height, 6u);  // 5 rows shown 6/5 as tall
  // 320 x 200 at 2 times corrected fills 640 x 480, a 4:3 picture.
  celconv::Picture screen;
  screen.width = 320, screen.height = 200;
  screen.pixels.assign(64000, 3);
  const celconv::Picture shown = celconv::enlarged(screen, 2, true);
  EXPECT_EQ(shown.width, 640u);
  EXPECT_EQ(shown.height, 480u);
}

}  // namespace

// An original laid over a sheet's cells keeps its indices only where it has
// a pixel and the picture still shows its colour there; everything else, the
// rest of a cell a smaller sprite leaves, a cell without a sprite and what
// lies past the original, takes the first entry of its colour, and those
// choices among duplicates are counted by colour.
TEST(ColourMatch, AnOriginalKeepsItsIndicesOnlyWhereItsColourStands) {
  const Palette game = game_palette();  // black at 0 and 17
  const std::vector<formats::rsd::Sprite> sprites = {{2, 2, {17, 5, 17, 17}}};
  const formats::HeldOriginal original = formats::HeldOriginal::of_cells(sprites, 6, 2, 3, 2, game);
  std::vector<Bytes> pixels(14, Bytes{0, 0, 0, 255});
  pixels[1] = rgb8(game, 5);
  pixels[1].push_back(255);
  const Raster r = rgba(7, 2, pixels);
  MatchRules rules;
  rules.target = &game;
  rules.original = &original.view();
  const formats::Matched kept = match_colours(r, rules, "limit").value();
  EXPECT_EQ(kept.picture.pixels, (Bytes{17, 5, 0, 0, 0, 0, 0, 17, 17, 0, 0, 0, 0, 0}));
  ASSERT_EQ(kept.choices.size(), 1u);
  EXPECT_EQ(kept.choices[0].colour, 0u);
  EXPECT_EQ(kept.choices[0].entries, (Bytes{0, 17}));
  EXPECT_EQ(kept.choices[0].took, 0);
  EXPECT_EQ(kept.choices[0].pixels, 10u);

  // Without it every black pixel is a choice; the one colour the palette
  // holds once is none.
  rules.original = nullptr;
  const formats::Matched chosen = match_colours(r, rules, "limit").value();
  EXPECT_EQ(chosen.picture.pixels[1], 5);
  ASSERT_EQ(chosen.choices.size(), 1u);
  EXPECT_EQ(chosen.choices[0].pixels, 13u);

  // A pixel whose colour the original shows, but the target does not at
  // that index, is an edited one.
  Palette other = game;
  other[3 * 5 + 1] = 40;
  rules.target = &other;
  rules.original = &original.view();
  rules.nearest = true;
  EXPECT_NE(match_colours(r, rules, "limit").value().picture.pixels[1], 5);
}
