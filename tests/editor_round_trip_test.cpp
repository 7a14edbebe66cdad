// A CEL taken out, edited by ImageMagick or Pillow, and brought back: with
// --original the pixels nobody touched keep their indices even where the
// game's palette holds their colour twice; without it the choice is named.
// Transparent entries where editors put them, partly transparent pixels,
// and pictures of more 8-bit colours than a CEL holds levels.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/pillow.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using testsupport::Bytes;
using testsupport::cel_bytes;
using testsupport::pillow;
using testsupport::pillow_reads;
using testsupport::PillowSees;
using testsupport::read_bytes;
using testsupport::RunResult;
using testsupport::shell;
using testsupport::TempDir;
using testsupport::write_bytes;

RunResult celconv(const std::vector<std::string>& args) {
  testsupport::RunOptions options;
  options.capture_stderr = true;
  return testsupport::run_tool(CELCONV_PATH, args, options);
}

#define EXPECT_RUNS(r) EXPECT_TRUE((r).exited && (r).status == 0) << (r) << (r).err
#define ASSERT_RUNS(r) ASSERT_TRUE((r).exited && (r).status == 0) << (r) << (r).err

std::uint8_t channel(std::uint8_t level) {
  return static_cast<std::uint8_t>(level << 2 | level >> 4);
}

constexpr unsigned kSide = 32;

// A game's palette of distinct colours but for three pairs, as real ones
// have them: black at 0 (transparent in the game) and 15 (an outline), one
// colour at 16 and 200, another at 5 and 250.
Bytes game_palette() {
  Bytes p;
  for (unsigned k = 0; k < 256; ++k) {
    p.push_back(static_cast<std::uint8_t>(k % 64));
    p.push_back(static_cast<std::uint8_t>(k / 64 * 21));
    p.push_back(static_cast<std::uint8_t>((k * 7 + 3) % 64));
  }
  auto same = [&](unsigned a, unsigned b) {
    for (unsigned c = 0; c < 3; ++c) p[3 * a + c] = p[3 * b + c];
  };
  for (unsigned c = 0; c < 3; ++c) p[c] = 0;
  same(15, 0);
  same(200, 16);
  same(250, 5);
  return p;
}

// A ship on the transparent background: an outline of 15, a hull of 200
// and 16 with spots of 250 and 5, a few colours of their own, and a stray
// row of 200 so that no turn or mirror gives the same picture.
Bytes ship_pixels() {
  Bytes px(kSide * kSide, 0);
  for (unsigned y = 0; y < kSide; ++y) {
    for (unsigned x = 0; x < kSide; ++x) {
      std::uint8_t& v = px[y * kSide + x];
      const bool inside = x >= 4 && x < 28 && y >= 6 && y < 26;
      if (!inside) {
        if (y == 1 && x < 11) v = 200;
        continue;
      }
      if (x == 4 || x == 27 || y == 6 || y == 25) {
        v = 15;
      } else if ((x + 2 * y) % 7 == 0) {
        v = 250;
      } else if ((x + 2 * y) % 7 == 1) {
        v = 5;
      } else {
        v = static_cast<std::uint8_t>(y < 12 ? 200 : y < 18 ? 16 : 40 + x % 9);
      }
    }
  }
  return px;
}

std::string hex_colour(const Bytes& levels, unsigned k) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(levels[3 * k]),
                channel(levels[3 * k + 1]), channel(levels[3 * k + 2]));
  return text;
}

// What --original must give an edited picture: a pixel still showing the
// original's colour at its place keeps the original's index; any other
// takes the first entry of its colour.
Bytes expected_indices(const PillowSees& edited, const Bytes& original, unsigned width,
                       unsigned height, const Bytes& palette) {
  Bytes out;
  for (unsigned y = 0; y < edited.height; ++y) {
    for (unsigned x = 0; x < edited.width; ++x) {
      const std::size_t i = std::size_t{y} * edited.width + x;
      auto shows = [&](unsigned k) {
        for (unsigned c = 0; c < 3; ++c) {
          if (channel(palette[3 * k + c]) != edited.rgb[3 * i + c]) return false;
        }
        return true;
      };
      int index = -1;
      if (x < width && y < height && shows(original[y * width + x])) {
        index = original[y * width + x];
      }
      for (unsigned k = 0; index < 0 && k < 256; ++k) {
        if (shows(k)) index = static_cast<int>(k);
      }
      EXPECT_GE(index, 0) << "the edit made a colour the palette lacks, at " << x << ", " << y;
      out.push_back(static_cast<std::uint8_t>(index < 0 ? 0 : index));
    }
  }
  return out;
}

Bytes pixels_of_cel(const Bytes& cel) {
  return Bytes(cel.begin() + 800, cel.end());
}

struct Edit {
  const char* what;
  const char* tool;  // "convert" for ImageMagick, "pillow"
  std::string how;   // convert's operations, or a Pillow script over argv[1] -> argv[2]
  bool unchanged;    // the picture's pixels stand where they stood, none edited
};

const std::string kPillowPalette = "getattr(Image, 'Palette', Image).ADAPTIVE";

const std::vector<Edit>& edits() {
  static const std::vector<Edit> all = {
      {"ImageMagick's PNG8", "convert", "PNG8:", true},
      {"ImageMagick's crop", "convert", "-crop 24x20+3+5 +repage", false},
      {"ImageMagick's resize", "convert", "-filter point -resize 200%", false},
      {"ImageMagick's rotate", "convert", "-rotate 90", false},
      {"ImageMagick's flop", "convert", "-flop", false},
      {"ImageMagick's draw", "convert",
       "+antialias -fill '#000000' -draw 'rectangle 8,8,12,10' -fill " + std::string("'") +
           hex_colour(game_palette(), 16) + "' -draw 'point 20,20'",
       false},
      {"Pillow's quantize", "pillow",
       "Image.open(sys.argv[1]).convert('RGB').quantize(256).save(sys.argv[2])", true},
      {"Pillow's convert('P')", "pillow",
       "Image.open(sys.argv[1]).convert('RGB').convert('P', palette=" + kPillowPalette +
           ", colors=256).save(sys.argv[2])",
       true},
  };
  return all;
}

// The edit applied to `in`, written to `out` (a name whose ending says the format).
void apply(const Edit& e, const std::string& in, const std::string& out) {
  if (std::string(e.tool) == "pillow") {
    pillow(e.how, {in, out});
    return;
  }
  const std::string how = e.how;
  if (how.back() == ':') {
    ASSERT_TRUE(shell("convert '" + in + "' " + how + "'" + out + "'"));
  } else {
    ASSERT_TRUE(shell("convert '" + in + "' " + how + " '" + out + "'"));
  }
}

class EditorRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::have_pillow()) GTEST_SKIP() << "Pillow is not installed";
    write_bytes(dir / "game.pal", palette);
    write_bytes(dir / "ship.cel", cel_bytes(kSide, kSide, palette, ship));
    ASSERT_RUNS(celconv({"cel-to-png", dir / "ship.cel", dir / "ship.png"}));
  }
  TempDir dir;
  const Bytes palette = game_palette();
  const Bytes ship = ship_pixels();
};

// Every edit through png-to-cel with --original, with and without the
// game's palette given: index for index, and the original's bytes back
// whole where nothing was edited.
TEST_F(EditorRoundTrip, PngToCelKeepsTheOriginalsIndices) {
  for (const Edit& e : edits()) {
    SCOPED_TRACE(e.what);
    apply(e, dir / "ship.png", dir / "edited.png");
    const PillowSees edited = pillow_reads(dir / "edited.png");
    const Bytes expected = expected_indices(edited, ship, kSide, kSide, palette);
    for (const bool given : {true, false}) {
      SCOPED_TRACE(given ? "with --palette" : "in the original's palette");
      std::vector<std::string> args = {"png-to-cel", dir / "edited.png", dir / "back.cel",
                                       "--original", dir / "ship.cel"};
      if (given) args.insert(args.end(), {"--palette", dir / "game.pal"});
      const RunResult r = celconv(args);
      ASSERT_RUNS(r);
      EXPECT_EQ(r.err, "");
      const Bytes back = read_bytes(dir / "back.cel");
      EXPECT_EQ(pixels_of_cel(back), expected);
      if (e.unchanged) {
        EXPECT_EQ(back, read_bytes(dir / "ship.cel"));
      }
    }
  }
}

// Without --original the editor's picture loses the outline to index 0,
// and the warning names every colour chosen among its entries.
TEST_F(EditorRoundTrip, WithoutTheOriginalTheChoicesAreNamed) {
  // Of colours, so that every pixel is matched by colour alone.
  ASSERT_TRUE(shell("convert '" + dir / "ship.png" + "' PNG24:'" + dir / "edited.png" + "'"));
  const RunResult r =
      celconv({"png-to-cel", dir / "edited.png", dir / "back.cel", "--palette", dir / "game.pal"});
  ASSERT_RUNS(r);
  std::size_t black = 0, hull = 0, spots = 0;
  for (std::uint8_t v : ship)
    black += v == 0 || v == 15, hull += v == 16 || v == 200, spots += v == 5 || v == 250;
  const std::string prefix = "celconv: " + dir / "edited.png" + ": warning: ";
  const std::string hint = "; --original FILE keeps the indices of the picture they came from\n";
  auto line = [&](std::size_t n, unsigned k, const std::string& entries, unsigned took) {
    std::string colour = hex_colour(palette, k);
    for (char& c : colour) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return prefix + std::to_string(n) + " pixels of the colour " + colour + " matched entries " +
           entries + " and took " + std::to_string(took) + hint;
  };
  // By colour: black, then the spots' colour (#00...), then the hull's.
  EXPECT_EQ(r.err, line(black, 0, "0 and 15", 0) + line(spots, 5, "5 and 250", 5) +
                       line(hull, 16, "16 and 200", 16));
  for (std::uint8_t v : pixels_of_cel(read_bytes(dir / "back.cel"))) {
    EXPECT_TRUE(v != 15 && v != 200 && v != 250) << int(v);
  }
}

// The other commands that bring pictures in, each with its kind of
// original: pcx-to-cel a CEL, sheet-to-rsd and dir-to-rsd an RSD set (sprite
// k for cell k or picture k), sheet-to-rsd the sheet the kit wrote too.
TEST_F(EditorRoundTrip, EveryCommandThatBringsPicturesInKeepsTheOriginalsIndices) {
  // Four 16 x 16 sprites cut from the ship.
  std::vector<Bytes> sprites(4);
  for (unsigned n = 0; n < 4; ++n) {
    for (unsigned y = 0; y < 16; ++y) {
      for (unsigned x = 0; x < 16; ++x) {
        sprites[n].push_back(ship[(y + n / 2 * 16) * kSide + x + n % 2 * 16]);
      }
    }
  }
  std::string rsd = std::string("SAVEtheB52s") + '\0' + static_cast<char>(4) + '\0';
  for (const Bytes& s : sprites) {
    rsd += static_cast<char>(16);
    rsd += static_cast<char>(16);
    rsd.append(s.begin(), s.end());
  }
  write_bytes(dir / "set.rsd", Bytes(rsd.begin(), rsd.end()));
  ASSERT_RUNS(celconv({"rsd-to-sheet", dir / "set.rsd", dir / "sheet.png", "--columns", "2",
                       "--palette", dir / "game.pal"}));
  ASSERT_RUNS(
      celconv({"rsd-to-pngs", dir / "set.rsd", dir / "pngs", "--palette", dir / "game.pal"}));
  const Edit& png8 = edits()[0];
  const Edit& draw = edits()[5];
  const Edit pcx_draw = {"draw, as an 8-bit PCX", "convert", draw.how + " -alpha off -type Palette",
                         false};
  struct Case {
    const char* what;
    const Edit& edit;
    std::string in, edited;  // the picture edited, and where the edit goes
    std::vector<std::string> command;
  };
  const std::vector<Case> cases = {
      {"pcx-to-cel, the CEL",
       pcx_draw,
       dir / "ship.png",
       dir / "edited.pcx",
       {"pcx-to-cel", dir / "edited.pcx", dir / "out", "--original", dir / "ship.cel"}},
      {"sheet-to-rsd, the set",
       draw,
       dir / "sheet.png",
       dir / "edited.png",
       {"sheet-to-rsd", dir / "edited.png", dir / "out", "--grid", "16x16", "--original",
        dir / "set.rsd"}},
      {"sheet-to-rsd, the sheet",
       png8,
       dir / "sheet.png",
       dir / "edited.png",
       {"sheet-to-rsd", dir / "edited.png", dir / "out", "--grid", "16x16", "--original",
        dir / "sheet.png"}},
      {"dir-to-rsd, the set",
       draw,
       dir / "pngs/001.png",
       dir / "pngs/001.png",
       {"dir-to-rsd", dir / "pngs", dir / "out", "--original", dir / "set.rsd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    apply(c.edit, c.in, c.edited);
    {
      // Sprites are shown in the game's palette, so it is given.
      std::vector<std::string> args = c.command;
      args.insert(args.end(), {"--palette", dir / "game.pal"});
      const RunResult r = celconv(args);
      ASSERT_RUNS(r);
      EXPECT_EQ(r.err, "");
      const Bytes out = read_bytes(dir / "out");
      if (c.command[0] == "pcx-to-cel") {
        const PillowSees edited = pillow_reads(c.edited);
        EXPECT_EQ(pixels_of_cel(out), expected_indices(edited, ship, kSide, kSide, palette));
        continue;
      }
      // Each sprite's 256 pixels after its two size bytes, from byte 14.
      Bytes got;
      for (unsigned n = 0; n < 4; ++n) {
        got.insert(got.end(), out.begin() + 14 + n * 258 + 2, out.begin() + 14 + (n + 1) * 258);
      }
      Bytes expected;
      if (c.command[0] == "dir-to-rsd") {
        for (unsigned n = 0; n < 4; ++n) {
          const Bytes s =
              n == 1 ? expected_indices(pillow_reads(c.edited), sprites[1], 16, 16, palette)
                     : sprites[n];
          expected.insert(expected.end(), s.begin(), s.end());
        }
      } else {
        // The sheet is the ship itself: cell n holds sprite n.
        const Bytes whole = expected_indices(pillow_reads(c.edited), ship, kSide, kSide, palette);
        for (unsigned n = 0; n < 4; ++n) {
          for (unsigned y = 0; y < 16; ++y) {
            const auto row = whole.begin() + (y + n / 2 * 16) * kSide + n % 2 * 16;
            expected.insert(expected.end(), row, row + 16);
          }
        }
      }
      EXPECT_EQ(got, expected);
      if (c.edit.unchanged) {
        EXPECT_EQ(out, read_bytes(dir / "set.rsd"));
      }
    }
  }
}

// An editor's transparent entry 11, in a GIF and in a PNG: it changes
// places with entry 0, pixels and palette, in one warning line, so that
// the opaque pixels of entry 0 keep their colour.
TEST_F(EditorRoundTrip, ATransparentEntryAnywhereChangesPlacesWithZero) {
  for (const char* ending : {"gif", "png"}) {
    SCOPED_TRACE(ending);
    const std::string icon = dir / (std::string("icon.") + ending);
    pillow(
        "im = Image.new('P', (4, 2))\n"
        "im.putpalette([v for k in range(16) for v in (k * 16, 255 - k * 16, k * 4)])\n"
        "im.putdata([0, 11, 11, 3, 11, 0, 5, 11])\n"
        "im.save(sys.argv[1], transparency=11, optimize=False)\n",
        {icon});
    const RunResult r = celconv({"png-to-cel", icon, dir / "icon.cel"});
    ASSERT_RUNS(r);
    EXPECT_EQ(r.err, "celconv: " + icon +
                         ": warning: the transparent entry 11 was exchanged with entry 0, pixels "
                         "and palette: index 0 is the kit's transparent colour\n");
    const Bytes cel = read_bytes(dir / "icon.cel");
    EXPECT_EQ(pixels_of_cel(cel), (Bytes{11, 0, 0, 3, 0, 11, 5, 0}));
    // Entry 11 now shows entry 0's colour (0, 255, 0), entry 0 entry 11's.
    auto level = [](unsigned c) { return static_cast<std::uint8_t>((63 * c + 127) / 255); };
    EXPECT_EQ(Bytes(cel.begin() + 32 + 33, cel.begin() + 32 + 36), (Bytes{0, 63, 0}));
    EXPECT_EQ(Bytes(cel.begin() + 32, cel.begin() + 35),
              (Bytes{level(176), level(255 - 176), level(44)}));
    // With --palette the transparent pixels go to 0 and the others are
    // matched by colour, as before.
    const RunResult given =
        celconv({"png-to-cel", icon, dir / "given.cel", "--palette", icon, "--opaque-zero"});
    ASSERT_RUNS(given);
    EXPECT_EQ(pixels_of_cel(read_bytes(dir / "given.cel")), (Bytes{0, 0, 0, 3, 0, 0, 5, 0}));
  }
}

// Alpha below the threshold is transparent; partly transparent pixels
// made opaque are counted in a warning that names the option.
TEST_F(EditorRoundTrip, TheAlphaThresholdDecidesWhatIsTransparent) {
  pillow(
      "im = Image.new('RGBA', (5, 1))\n"
      "im.putdata([(9, 9, 9, 0), (255, 0, 0, 100), (255, 0, 0, 200), (0, 0, 255, 255),"
      " (0, 0, 255, 254)])\n"
      "im.save(sys.argv[1])\n",
      {dir / "shadow.png"});
  struct Case {
    std::vector<std::string> threshold;
    Bytes pixels;
    const char* warning;
  };
  const std::string prefix = "celconv: " + dir / "shadow.png" + ": warning: ";
  const std::string tail =
      " made opaque (--alpha-threshold N makes those of alpha below N "
      "transparent)\n";
  const std::vector<Case> cases = {
      {{}, {0, 2, 2, 1, 1}, "3 partly transparent pixels were"},
      {{"--alpha-threshold", "1"}, {0, 2, 2, 1, 1}, "3 partly transparent pixels were"},
      {{"--alpha-threshold", "101"}, {0, 0, 2, 1, 1}, "2 partly transparent pixels were"},
      {{"--alpha-threshold=255"}, {0, 0, 0, 1, 0}, nullptr},
      {{"--alpha-threshold", "0"}, {1, 2, 2, 0, 0}, "3 partly transparent pixels were"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold.empty() ? "default" : c.threshold.back());
    std::vector<std::string> args = {"png-to-cel", dir / "shadow.png", dir / "out.cel"};
    args.insert(args.end(), c.threshold.begin(), c.threshold.end());
    const RunResult r = celconv(args);
    ASSERT_RUNS(r);
    EXPECT_EQ(r.err, c.warning ? prefix + c.warning + tail : "");
    EXPECT_EQ(pixels_of_cel(read_bytes(dir / "out.cel")), c.pixels);
  }
  const RunResult refused =
      celconv({"png-to-cel", dir / "shadow.png", dir / "x.cel", "--alpha-threshold", "256"});
  EXPECT_EQ(refused.status, 2) << refused;
  EXPECT_EQ(refused.err,
            "celconv: --alpha-threshold takes a whole number from 0 to 255\n"
            "Try 'celconv --help'.\n");
}

// 512 colours of 8 bits that are 64 at the CEL's 6-bit levels: a palette
// of those 64, in order, and each pixel the entry of its level, whichever
// command brings the picture in.
TEST_F(EditorRoundTrip, ColoursAreCountedAtTheLevelsACelHolds) {
  pillow(
      "im = Image.new('RGB', (512, 1))\n"
      "im.putdata([(i % 256, i // 256, 0) for i in range(512)])\n"
      "im.save(sys.argv[1])\n"
      "im.save(sys.argv[2])\n",
      {dir / "gradient.png", dir / "gradient.pcx"});
  Bytes levels(768, 0), pixels;
  for (unsigned k = 0; k < 64; ++k) levels[3 * k] = static_cast<std::uint8_t>(k);
  for (unsigned i = 0; i < 512; ++i) {
    pixels.push_back(static_cast<std::uint8_t>((63 * (i % 256) + 127) / 255));
  }
  struct Case {
    const char* command;
    const char *in, *out;
  };
  for (const Case& c : {Case{"png-to-cel", "gradient.png", "out.cel"},
                        Case{"png-to-pcx", "gradient.png", "out.pcx"},
                        Case{"pcx-to-png", "gradient.pcx", "out.png"},
                        Case{"pcx-to-cel", "gradient.pcx", "out.cel"}}) {
    SCOPED_TRACE(c.command);
    const RunResult r = celconv({c.command, dir / c.in, dir / c.out});
    ASSERT_RUNS(r);
    EXPECT_EQ(r.err, "");
    if (std::string(c.out) == "out.cel") {
      const Bytes cel = read_bytes(dir / c.out);
      EXPECT_EQ(Bytes(cel.begin() + 32, cel.begin() + 800), levels);
      EXPECT_EQ(pixels_of_cel(cel), pixels);
      continue;
    }
    // The 8-bit palette written holds the levels in its top six bits.
    const PillowSees seen = pillow_reads(dir / c.out);
    ASSERT_EQ(seen.palette.size(), 768u);
    Bytes top(768);
    for (std::size_t k = 0; k < 768; ++k) top[k] = seen.palette[k] >> 2;
    EXPECT_EQ(top, levels);
    EXPECT_EQ(seen.pixels, pixels);
  }
}

}  // namespace
