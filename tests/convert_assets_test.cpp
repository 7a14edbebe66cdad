// celconv on the files artists bring: pictures and palettes edited and made
// by ImageMagick, Pillow, netpbm and giflib, converted with the game's
// palette, with transparency, as sprite sheets, in every common PCX, GIF and
// BMP form, and read back by Pillow to see that indices and colours are
// what the game needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "rasterlib/rasterlib.h"
#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/pillow.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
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

// Each run captures standard error, so r.err holds the tool's warnings and messages. The tests
// compare that text as well as the exit status, and the two macros below print it when a run
// fails.
RunResult celconv(const std::vector<std::string>& args) {
  testsupport::RunOptions options;
  options.capture_stderr = true;
  return testsupport::run_tool(CELCONV_PATH, args, options);
}

// Success needs a normal exit as well as status 0, so a tool ended by a signal does not count as
// one. The macro argument is evaluated at each mention: a celconv(...) call passed directly runs
// twice when it succeeds. Such a command must therefore give the same result when repeated, as a
// conversion from one fixed path to another does; a result whose output is examined later is kept
// in a variable first.
#define EXPECT_RUNS(r) EXPECT_TRUE((r).exited && (r).status == 0) << (r) << (r).err
#define ASSERT_RUNS(r) ASSERT_TRUE((r).exited && (r).status == 0) << (r) << (r).err

// Widens a 6-bit level to 8 bits by repeating its top two bits at the bottom, so both ends of the
// range are reached: 0 gives 0, 21 gives 85 and 63 gives 255. The level must be 0-63, because 64
// would make 260 and be cut to 4. Shifting the result right by 2 gives the level back, which is
// why round trips through 8-bit files can be compared exactly.
std::uint8_t scaled(std::uint8_t level) {
  return static_cast<std::uint8_t>(level << 2 | level >> 4);
}

// 256 different colours of 6-bit levels, as a game's palette has them.
Bytes game_palette() {
  // Red repeats after 64 entries and green steps through 0, 21, 42 and 63, so the pair alone makes
  // every entry distinct. The tests lean on this: a colour leads back to exactly one index. Entry
  // 0 is (0, 0, 3), entry 9 is (9, 0, 2) and entry 77 is (13, 21, 30).
  Bytes p;
  for (unsigned k = 0; k < 256; ++k) {
    p.push_back(static_cast<std::uint8_t>(k % 64));
    p.push_back(static_cast<std::uint8_t>(k / 64 * 21));
    p.push_back(static_cast<std::uint8_t>((k * 7 + 3) % 64));
  }
  return p;
}

// Pixels of a few dozen indices spread over the palette, index 0 among them.
Bytes sparse_pixels(std::size_t count, unsigned seed) {
  // The remainder is taken before the last multiplication, so the values are multiples of 7 from 0
  // to 252, at most 37 different ones. Using so few entries leaves an editor room to compact the
  // palette. The i / 13 term shifts the pattern along, and the seed gives each sprite of a set its
  // own start.
  Bytes px(count);
  for (std::size_t i = 0; i < count; ++i) {
    px[i] = static_cast<std::uint8_t>((i * 7 + i / 13 + seed) % 37 * 7);
  }
  return px;
}

// One sprite as the RSD files here store it: height first, then width, one byte each, then the
// pixels. The record holds no length of its own, so pixels must hold exactly width * height bytes
// or the next record would be read from the wrong place. Neither side can exceed 255.
std::string sprite_record(unsigned width, unsigned height, const Bytes& pixels) {
  std::string r;
  r += static_cast<char>(height);
  r += static_cast<char>(width);
  r.append(pixels.begin(), pixels.end());
  return r;
}

// Builds the expected RSD file independently of the tool. The NUL after the signature is added as
// a separate character because a std::string made from a literal stops before it. The count takes
// two bytes, low byte first, with the high one fixed at 0, so at most 255 sprites fit. No palette
// is stored, which is why conversions from this file to a picture are given one.
Bytes rsd_of(const std::vector<Bytes>& sprites, unsigned width, unsigned height) {
  std::string b = std::string("SAVEtheB52s") + '\0';
  b += static_cast<char>(sprites.size());
  b += '\0';
  for (const Bytes& s : sprites) b += sprite_record(width, height, s);
  return Bytes(b.begin(), b.end());
}

// --------------------------------------------------------- the game's palette

TEST(AssetPalettes, AnImageMagickEditComesBackInTheGamesPalette) {
  // The whole CEL is the expected value, so header, palette and pixels must all return. The
  // colours of the game palette are distinct, hence each pixel of the edited picture can lead only
  // to its first index.
  TempDir dir;
  const Bytes palette = game_palette();
  const Bytes cel = cel_bytes(24, 16, palette, sparse_pixels(24 * 16, 1));
  write_bytes(dir / "game.pal", palette);
  write_bytes(dir / "tile.cel", cel);
  ASSERT_RUNS(celconv({"cel-to-png", dir / "tile.cel", dir / "tile.png"}));
  // An edit that changes nothing, saved by ImageMagick: the palette comes
  // back compacted to the colours used, in an order of its own.
  ASSERT_TRUE(shell("convert " + dir / "tile.png" + " -flip -flip " + dir / "edited.png"));
  const PillowSees edited = pillow_reads(dir / "edited.png");
  ASSERT_EQ(edited.mode, "P");
  // Guards the test itself: if the editor had kept the indices, the conversion below would succeed
  // without matching a single colour. The pixels of a CEL start at byte 800 here, after 32 bytes
  // of header and 768 of palette.
  ASSERT_NE(edited.pixels, Bytes(cel.begin() + 800, cel.end())) << "ImageMagick kept the indices";

  RunResult r =
      celconv({"png-to-cel", dir / "edited.png", dir / "back.cel", "--palette", dir / "game.pal"});
  EXPECT_RUNS(r);
  EXPECT_EQ(read_bytes(dir / "back.cel"), cel);

  // The same palette as a GIMP palette, and as the palette of the CEL itself.
  ASSERT_RUNS(celconv({"pal-convert", dir / "game.pal", dir / "game.gpl"}));
  for (const char* form : {"game.gpl", "tile.cel"}) {
    SCOPED_TRACE(form);
    // The path is joined before the option's text is put in front, since / binds tighter than +.
    // This run also covers the option written with an equals sign, where the one above gives its
    // value as a separate argument.
    r = celconv({"png-to-cel", dir / "edited.png", dir / "again.cel", "--palette=" + dir / form});
    EXPECT_RUNS(r);
    EXPECT_EQ(read_bytes(dir / "again.cel"), cel);
  }
}

// The picture is the colour of entry 77 throughout, except for one pixel. Without --nearest that
// pixel must stop the conversion and leave no output; with it the same command must succeed, with
// the number of moved pixels reported.
TEST(AssetPalettes, AColourThePaletteLacksIsNamedOrMovedToTheNearest) {
  TempDir dir;
  const Bytes palette = game_palette();
  write_bytes(dir / "game.pal", palette);
  // Entry 77 and a colour one red level above it, which no entry shows.
  const unsigned k = 77;
  // Entry 77 widens to (52, 85, 121), and one red level more gives (56, 85, 121). The changed
  // pixel is put at (2, 1), where the coordinates differ, so a message that swapped x and y would
  // not match.
  const std::string e = std::to_string(scaled(palette[3 * k])) + ", " +
                        std::to_string(scaled(palette[3 * k + 1])) + ", " +
                        std::to_string(scaled(palette[3 * k + 2]));
  const std::string off = std::to_string(scaled(palette[3 * k] + 1)) + ", " +
                          std::to_string(scaled(palette[3 * k + 1])) + ", " +
                          std::to_string(scaled(palette[3 * k + 2]));
  pillow("im = Image.new('RGB', (3, 2), (" + e + "))\nim.putpixel((2, 1), (" + off +
             "))\nim.save(sys.argv[1])",
         {dir / "in.png"});

  RunResult refused =
      celconv({"png-to-cel", dir / "in.png", dir / "out.cel", "--palette", dir / "game.pal"});
  EXPECT_EQ(refused.status, 1) << refused;
  EXPECT_NE(refused.err.find("in.png: the colour #"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(" at (2, 1) is not in the palette"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(dir / "out.cel"));

  RunResult moved = celconv(
      {"png-to-cel", dir / "in.png", dir / "out.cel", "--palette", dir / "game.pal", "--nearest"});
  EXPECT_RUNS(moved);
  EXPECT_NE(moved.err.find("in.png: warning: 1 pixel took the nearest colour of"),
            std::string::npos)
      << moved.err;
  const Bytes out = read_bytes(dir / "out.cel");
  // Red one level up is nearer entry 77 than anything else in this palette
  // (entry 78 is 1 red and 7 blue levels away).
  EXPECT_EQ(Bytes(out.begin() + 800, out.end()), Bytes(6, k));
}

// Reads the file as raw bytes, so line endings are compared as written and a CR LF is not mistaken
// for a plain LF.
std::string text_of(const std::string& path) {
  const Bytes b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

// An artist's palette keeps its words through pal-convert: GIMP's Name: and
// Columns:, and each entry's name, in GIMP and JASC-PAL alike; one that has
// none is written as it always was, its Name: from the output's own name.
TEST(AssetPalettes, TextPalettesKeepTheirNamesThroughPalConvert) {
  TempDir dir;
  // The third entry has no name, to show what each form does with that, and the comment line holds
  // words that are not expected in any output. The escaped bytes are outside ASCII and have to
  // pass through unchanged.
  const std::string named_gpl =
      "GIMP Palette\nName: Hero sprites\nColumns: 8\n# skin and cloth\n"
      "255 224 189\tSkin light\n 90  60  30\t\xE6\xB7\xB1\xE3\x81\x84\xE8\x8C\xB6\n"
      "  0   0 255\n";
  struct Case {
    const char* what;
    std::string source, source_name;
    std::vector<std::string> options;
    std::string out_name, expected;
  };
  // An entry without a name becomes "Index n" in a GIMP palette, counted from 0, and stays bare in
  // JASC-PAL. A fourth number on a JASC-PAL line, such as the 255 before "Night sky" or the lone
  // 128, is dropped and never becomes part of a name. Where the source gives no column count, the
  // GIMP output says 16.
  const Case cases[] = {
      {"GIMP to GIMP",
       named_gpl,
       "in.gpl",
       {},
       "out.gpl",
       "GIMP Palette\nName: Hero sprites\nColumns: 8\n#\n255 224 189\tSkin light\n"
       " 90  60  30\t\xE6\xB7\xB1\xE3\x81\x84\xE8\x8C\xB6\n  0   0 255\tIndex 2\n"},
      {"GIMP to JASC-PAL",
       named_gpl,
       "in.gpl",
       {"--form", "jasc"},
       "out.pal",
       "JASC-PAL\r\n0100\r\n3\r\n255 224 189 Skin light\r\n"
       "90 60 30 \xE6\xB7\xB1\xE3\x81\x84\xE8\x8C\xB6\r\n0 0 255\r\n"},
      {"JASC-PAL to GIMP",
       "JASC-PAL\r\n0100\r\n2\r\n1 2 3 255 Night sky\r\n4 5 6\r\n",
       "in.pal",
       {},
       "night.gpl",
       "GIMP Palette\nName: night\nColumns: 16\n#\n  1   2   3\tNight sky\n  4   5   6\tIndex 1\n"},
      {"JASC-PAL to JASC-PAL",
       "JASC-PAL\n0100\n2\n1 2 3 Night sky\n4 5 6 128\n",
       "in.pal",
       {"--form", "jasc"},
       "out.pal",
       "JASC-PAL\r\n0100\r\n2\r\n1 2 3 Night sky\r\n4 5 6\r\n"},
      {"GIMP without names",
       "GIMP Palette\n7 8 9\n",
       "in.gpl",
       {},
       "plain.gpl",
       "GIMP Palette\nName: plain\nColumns: 16\n#\n  7   8   9\tIndex 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(dir / c.source_name, Bytes(c.source.begin(), c.source.end()));
    std::vector<std::string> args = {"pal-convert", dir / c.source_name, dir / c.out_name};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = celconv(args);
    ASSERT_RUNS(r);
    EXPECT_EQ(text_of(dir / c.out_name), c.expected);
    // Two cases write out.pal, so a leftover file could answer for the next run. The check at the
    // end of this test also expects out.gpl to be absent, which holds only because the first
    // case's output is removed here.
    fs::remove(dir / c.out_name);
  }

  // The message must give the full count of 300, so the reader has to go on counting past the 256
  // entries that a palette can hold. The whole of standard error is compared, which also rules out
  // any further line.
  std::string big = "GIMP Palette\nName: Too many\n";
  for (int i = 0; i < 300; ++i) big += "1 2 3 Grey\n";
  write_bytes(dir / "big.gpl", Bytes(big.begin(), big.end()));
  const RunResult r = celconv({"pal-convert", dir / "big.gpl", dir / "out.gpl"});
  EXPECT_TRUE(r.exited && r.status == 1) << r;
  EXPECT_EQ(r.err, "celconv: " + dir / "big.gpl" +
                       ": a GIMP palette of more than 256 colours (this one has 300); the kit's "
                       "palettes hold 256\n");
  EXPECT_FALSE(fs::exists(dir / "out.gpl"));
}

TEST(AssetPalettes, PaletteFilesConvertBetweenEveryForm) {
  TempDir dir;
  const Bytes palette = game_palette();
  write_bytes(dir / "game.pal", palette);
  // kit -> GIMP -> JASC -> 8-bit -> swatch -> kit: every step keeps the colours.
  ASSERT_RUNS(celconv({"pal-convert", dir / "game.pal", dir / "a.gpl"}));
  ASSERT_RUNS(celconv({"pal-convert", dir / "a.gpl", dir / "b.pal", "--form", "jasc"}));
  ASSERT_RUNS(celconv({"pal-convert", dir / "b.pal", dir / "c.act", "--form=8bit"}));
  ASSERT_RUNS(celconv({"pal-convert", dir / "c.act", dir / "d.png"}));
  ASSERT_RUNS(celconv({"pal-convert", dir / "d.png", dir / "e.pal"}));
  EXPECT_EQ(read_bytes(dir / "e.pal"), palette);
  const std::string jasc = [&] {
    const Bytes b = read_bytes(dir / "b.pal");
    return std::string(b.begin(), b.end());
  }();
  // rfind with position 0 looks only at the start of the text, so this asks whether the file
  // begins with the header.
  EXPECT_EQ(jasc.rfind("JASC-PAL\r\n0100\r\n256\r\n", 0), 0u);
  Bytes eight;
  for (std::uint8_t v : palette) eight.push_back(scaled(v));
  EXPECT_EQ(read_bytes(dir / "c.act"), eight);
  // GIMP reads its own palettes as Pillow's image of its swatch shows them.
  EXPECT_EQ(pillow_reads(dir / "d.png").palette, eight);

  // A dark 8-bit palette is told from a 6-bit one only by --levels; the
  // guess is said.
  Bytes dark(768);
  // The values run from 0 to 59 and so would all be valid 6-bit levels too. Nothing in the bytes
  // decides between the two readings, which is what calls for the warning.
  for (std::size_t i = 0; i < 768; ++i) dark[i] = static_cast<std::uint8_t>(i % 60);
  write_bytes(dir / "dark.pal", dark);
  RunResult guess = celconv({"pal-convert", dir / "dark.pal", dir / "g.gpl"});
  EXPECT_RUNS(guess);
  EXPECT_NE(guess.err.find("dark.pal: warning: 768 bytes whose levels are all 0-63"),
            std::string::npos)
      << guess.err;
  // With the depth stated there is nothing to guess, so standard error must be empty. The bytes
  // have to return exactly, including values such as 1 that are no widened 6-bit level; a detour
  // through 6-bit levels would change them.
  RunResult told =
      celconv({"pal-convert", dir / "dark.pal", dir / "h.pal", "--levels", "8", "--form", "8bit"});
  EXPECT_RUNS(told);
  EXPECT_EQ(told.err, "");
  EXPECT_EQ(read_bytes(dir / "h.pal"), dark);

  // A picture's palette taken out.
  write_bytes(dir / "pic.cel", cel_bytes(2, 1, palette, {1, 2}));
  // The same 768 levels are taken out twice, directly from the CEL and then by way of a PCX, and
  // must be equal to the palette that went in.
  ASSERT_RUNS(celconv({"cel-to-pal", dir / "pic.cel", dir / "pic.pal"}));
  EXPECT_EQ(read_bytes(dir / "pic.pal"), palette);
  ASSERT_RUNS(celconv({"cel-to-pcx", dir / "pic.cel", dir / "pic.pcx"}));
  ASSERT_RUNS(celconv({"pcx-to-pal", dir / "pic.pcx", dir / "pcx.pal"}));
  EXPECT_EQ(read_bytes(dir / "pcx.pal"), palette);

  // The first source does not exist and the second is 100 equal bytes that form no palette. Both
  // name x.pal as output, so the single check at the end covers the two failures.
  RunResult junk = celconv({"pal-convert", dir / "pic.pcx.none", dir / "x.pal"});
  EXPECT_EQ(junk.status, 1);
  write_bytes(dir / "junk.txt", Bytes(100, 'x'));
  junk = celconv({"pal-convert", dir / "junk.txt", dir / "x.pal"});
  EXPECT_EQ(junk.status, 1);
  EXPECT_NE(junk.err.find("not a palette file"), std::string::npos) << junk.err;
  EXPECT_FALSE(fs::exists(dir / "x.pal"));
}

// ------------------------------------------------------------ transparency

TEST(AssetTransparency, IndexZeroGoesOutTransparentAndComesBack) {
  TempDir dir;
  Bytes pixels = sparse_pixels(9 * 4, 3);
  // Two pixels are set to 0 so that the test has transparent pixels whatever the pattern gives.
  // The first is also the one whose alpha is read at the end, at byte 3 of the RGBA data.
  pixels[0] = pixels[5] = 0;
  const Bytes cel = cel_bytes(9, 4, game_palette(), pixels);
  write_bytes(dir / "s.cel", cel);
  ASSERT_RUNS(celconv({"cel-to-png", dir / "s.cel", dir / "s.png", "--transparent"}));
  const PillowSees seen = pillow_reads(dir / "s.png");
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_EQ(seen.rgba[4 * i + 3], pixels[i] == 0 ? 0 : 255) << "pixel " << i;
  }
  // No palette is given on the way back: the PNG carries the indices and all colours itself.
  // Comparing the complete CEL shows that entry 0 keeps its colour even though it went out
  // transparent.
  ASSERT_RUNS(celconv({"png-to-cel", dir / "s.png", dir / "back.cel"}));
  EXPECT_EQ(read_bytes(dir / "back.cel"), cel);
  // Without the option index 0 is opaque, as it always was.
  ASSERT_RUNS(celconv({"cel-to-png", dir / "s.cel", dir / "o.png"}));
  EXPECT_EQ(pillow_reads(dir / "o.png").rgba[3], 255);
}

// One script saves two pictures that differ only in the pixel at x = 3: entry 0's colour in
// zero.png, entry 9's in clear.png. The first pixel of both is clear, with a colour that the
// palette lacks, so a conversion that looked up the colours of clear pixels would be refused.
TEST(AssetTransparency, TransparentPixelsBecomeIndexZeroAndOpaqueOnesStayOffIt) {
  TempDir dir;
  const Bytes palette = game_palette();
  write_bytes(dir / "game.pal", palette);
  // An RGBA picture: clear pixels of any colour, and opaque ones of entry 0's
  // colour (which the game palette shows nowhere else) and entry 9's.
  const std::string zero = std::to_string(scaled(palette[0])) + ", " +
                           std::to_string(scaled(palette[1])) + ", " +
                           std::to_string(scaled(palette[2]));
  const std::string nine = std::to_string(scaled(palette[27])) + ", " +
                           std::to_string(scaled(palette[28])) + ", " +
                           std::to_string(scaled(palette[29]));
  pillow("im = Image.new('RGBA', (4, 1), (" + nine +
             ", 255))\n"
             "im.putpixel((0, 0), (200, 10, 10, 0))\n"
             "im.putpixel((3, 0), (" +
             zero +
             ", 255))\nim.save(sys.argv[1])\n"
             "im.putpixel((3, 0), (" +
             nine + ", 255))\nim.save(sys.argv[2])",
         {dir / "zero.png", dir / "clear.png"});

  RunResult ok =
      celconv({"png-to-cel", dir / "clear.png", dir / "c.cel", "--palette", dir / "game.pal"});
  EXPECT_RUNS(ok);
  const Bytes c = read_bytes(dir / "c.cel");
  // The clear pixel takes 0 without its colour mattering, and the three opaque ones find entry 9.
  EXPECT_EQ(Bytes(c.begin() + 800, c.end()), (Bytes{0, 9, 9, 9}));

  // The pixel at (3, 0) is opaque, but only index 0 has its colour, and that index stands for
  // transparent. The conversion is refused until --opaque-zero accepts the index for it.
  RunResult refused =
      celconv({"png-to-cel", dir / "zero.png", dir / "z.cel", "--palette", dir / "game.pal"});
  EXPECT_EQ(refused.status, 1) << refused;
  EXPECT_NE(refused.err.find("the opaque pixel at (3, 0) takes index 0"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(dir / "z.cel"));
  RunResult allowed = celconv({"png-to-cel", dir / "zero.png", dir / "z.cel", "--palette",
                               dir / "game.pal", "--opaque-zero"});
  EXPECT_RUNS(allowed);
  const Bytes z = read_bytes(dir / "z.cel");
  EXPECT_EQ(Bytes(z.begin() + 800, z.end()), (Bytes{0, 9, 9, 0}));

  // A GIF's transparent index, as Pillow writes it, is index 0 too.
  pillow(
      "im = Image.new('P', (3, 1))\nim.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0])\n"
      "im.putdata([1, 2, 1])\nim.save(sys.argv[1], transparency=2, optimize=False)\n"
      "im.save(sys.argv[2], transparency=2)",
      {dir / "t.gif", dir / "packed.gif"});
  // The palette is black, red and green, with green transparent. Saved unpacked, the file keeps
  // the pixels as 1, 2, 1; entry 2 then turns into index 0 and red stays at 1.
  ASSERT_RUNS(celconv({"png-to-cel", dir / "t.gif", dir / "t.cel"}));
  const Bytes t = read_bytes(dir / "t.cel");
  EXPECT_EQ(Bytes(t.begin() + 800, t.end()), (Bytes{1, 0, 1}));
  // Saved with its palette packed, the red pixels are index 0 and opaque and
  // the transparent entry is 1: the two entries change places, said in one
  // line, and the picture is the one saved unpacked. --opaque-zero keeps
  // the red pixels on 0.
  RunResult clash = celconv({"png-to-cel", dir / "packed.gif", dir / "p.cel"});
  EXPECT_RUNS(clash);
  EXPECT_EQ(clash.err, "celconv: " + dir / "packed.gif" +
                           ": warning: the transparent entry 1 was exchanged with entry 0, pixels "
                           "and palette: index 0 is the kit's transparent colour\n");
  const Bytes packed = read_bytes(dir / "p.cel");
  EXPECT_EQ(Bytes(packed.begin() + 800, packed.end()), (Bytes{1, 0, 1}));
  // The palette has to change along with the pixels, or index 1 would show the wrong colour. Entry
  // 1 lies at byte 32 + 3 and must now hold red, which is 63 as a 6-bit level.
  EXPECT_EQ(Bytes(packed.begin() + 32 + 3, packed.begin() + 32 + 6), (Bytes{63, 0, 0}));
  ASSERT_RUNS(celconv({"png-to-cel", dir / "packed.gif", dir / "p.cel", "--opaque-zero"}));
  const Bytes kept = read_bytes(dir / "p.cel");
  EXPECT_EQ(Bytes(kept.begin() + 800, kept.end()), (Bytes{0, 0, 0}));
}

// ------------------------------------------------------------ sprite sheets

TEST(AssetSheets, ASheetLaidOutCutAndEditedComesBackTheSame) {
  // Five sprites in rows of three leave one cell of the sheet empty. Three ways back are compared
  // with the same RSD bytes: the sheet untouched, the sheet after an editor has renumbered its
  // colours, and a folder with one picture for each sprite.
  TempDir dir;
  const Bytes palette = game_palette();
  write_bytes(dir / "game.pal", palette);
  std::vector<Bytes> sprites;
  for (unsigned i = 0; i < 5; ++i) sprites.push_back(sparse_pixels(16 * 12, i));
  const Bytes rsd = rsd_of(sprites, 16, 12);
  write_bytes(dir / "set.rsd", rsd);

  ASSERT_RUNS(celconv({"rsd-to-sheet", dir / "set.rsd", dir / "sheet.png", "--columns", "3",
                       "--palette", dir / "game.pal"}));
  const PillowSees sheet = pillow_reads(dir / "sheet.png");
  ASSERT_EQ(sheet.width, 48u);
  ASSERT_EQ(sheet.height, 24u);
  for (unsigned n = 0; n < 5; ++n) {
    for (unsigned y = 0; y < 12; ++y) {
      for (unsigned x = 0; x < 16; ++x) {
        // The first term skips whole rows of the sheet and the second whole cells within a row.
        // For sprite 4, x = 5 and y = 2 this is (1 * 12 + 2) * 48 + 1 * 16 + 5 = 693. The 48 is
        // the sheet's width, three cells of 16.
        const std::size_t at = (n / 3 * 12 + y) * 48 + n % 3 * 16 + x;
        ASSERT_EQ(sheet.pixels[at], sprites[n][y * 16 + x]) << "sprite " << n;
      }
    }
  }
  EXPECT_EQ(sheet.pixels[48 * 24 - 1], 0);  // the sixth cell is empty

  // Straight back, and after ImageMagick has compacted the sheet's palette
  // and cut it into one picture a sprite.
  ASSERT_RUNS(celconv(
      {"sheet-to-rsd", dir / "sheet.png", dir / "back.rsd", "--grid", "16x12", "--count", "5"}));
  // The sheet still has the indices it was written with, so no palette is needed here. The count
  // of 5 keeps the blank sixth cell from becoming a sprite.
  EXPECT_EQ(read_bytes(dir / "back.rsd"), rsd);
  ASSERT_TRUE(shell("convert " + dir / "sheet.png" + " -flop -flop " + dir / "edited.png"));
  // Makes sure that the editor did change the indices; otherwise the next conversion would prove
  // nothing about matching by colour.
  ASSERT_NE(pillow_reads(dir / "edited.png").pixels, sheet.pixels);
  ASSERT_RUNS(celconv({"sheet-to-rsd", dir / "edited.png", dir / "edited.rsd", "--grid=16x12",
                       "--count=5", "--palette", dir / "game.pal"}));
  EXPECT_EQ(read_bytes(dir / "edited.rsd"), rsd);
  // Cropping writes one file for each of the six cells, numbered 000 to 005, and the last is
  // removed because it is the blank one. The numbers put the files in the order of the sprites,
  // which the comparison with the first RSD requires.
  fs::create_directory(dir / "cut");
  ASSERT_TRUE(shell("convert " + dir / "sheet.png" + " -crop 16x12 +repage " +
                    dir / "cut/%03d.png && rm " + dir / "cut/005.png"));
  ASSERT_RUNS(celconv({"dir-to-rsd", dir / "cut", dir / "cut.rsd", "--palette", dir / "game.pal"}));
  EXPECT_EQ(read_bytes(dir / "cut.rsd"), rsd);

  // A width of 48 is no multiple of 10, so the grid cannot fit. This run and the one without a
  // grid share u.rsd as output, and neither may leave it behind.
  RunResult uneven = celconv({"sheet-to-rsd", dir / "sheet.png", dir / "u.rsd", "--grid", "10x12"});
  EXPECT_EQ(uneven.status, 1);
  EXPECT_NE(uneven.err.find("does not divide into cells of 10 x 12"), std::string::npos)
      << uneven.err;
  RunResult no_grid = celconv({"sheet-to-rsd", dir / "sheet.png", dir / "u.rsd"});
  EXPECT_EQ(no_grid.status, 1);
  EXPECT_NE(no_grid.err.find("needs --grid"), std::string::npos) << no_grid.err;
  EXPECT_FALSE(fs::exists(dir / "u.rsd"));
}

// ---------------------------------------------------------------------- PCX

TEST(AssetPcx, PicturesOfAnySizeAndDepthConvertAsPillowReadsThem) {
  // The fixed seed makes the random pictures the same in every run. The width of 37 is odd, so
  // rows padded to an even number of bytes must have the extra byte dropped. The RGB picture draws
  // each channel from three values, hence has at most 27 colours and fits a palette.
  TempDir dir;
  pillow(R"(
import random
random.seed(11)
p = Image.new('P', (37, 23))
p.putpalette([random.randrange(256) for i in range(768)])
p.putdata([random.randrange(256) for i in range(37 * 23)])
p.save(sys.argv[1])
Image.frombytes('RGB', (9, 5), bytes(random.choice((0, 40, 200)) for i in range(135))).save(sys.argv[2])
)",
         {dir / "p.pcx", dir / "rgb.pcx"});
  ASSERT_RUNS(celconv({"pcx-to-png", dir / "p.pcx", dir / "p.png"}));
  const PillowSees pcx = pillow_reads(dir / "p.pcx");
  const PillowSees png = pillow_reads(dir / "p.png");
  EXPECT_EQ(png.pixels, pcx.pixels);
  EXPECT_EQ(png.palette, pcx.palette);

  // To a picture, a 24-bit PCX keeps its colours exactly.
  ASSERT_RUNS(celconv({"pcx-to-png", dir / "rgb.pcx", dir / "exact.png"}));
  EXPECT_EQ(pillow_reads(dir / "exact.png").rgba, pillow_reads(dir / "rgb.pcx").rgba);
  ASSERT_RUNS(celconv({"pcx-to-cel", dir / "rgb.pcx", dir / "rgb.cel"}));
  ASSERT_RUNS(celconv({"cel-to-png", dir / "rgb.cel", dir / "rgb.png"}));
  // 0, 40 and 200 are not all 6-bit levels: each comes back as its nearest.
  const PillowSees rgb = pillow_reads(dir / "rgb.pcx");
  const PillowSees back = pillow_reads(dir / "rgb.png");
  ASSERT_EQ(back.rgba.size(), rgb.rgba.size());
  for (std::size_t i = 0; i < rgb.rgba.size(); ++i) {
    // Neighbouring widened levels are 4 or 5 apart, so the nearest one is never more than 2 away.
    // Here 0 and 40 are such levels already, while 200 lies between 199 and 203 and comes back as
    // 199.
    EXPECT_LE(std::abs(int{back.rgba[i]} - int{rgb.rgba[i]}), 2) << "byte " << i;
  }

  // Planar 16 colours at a window away from the origin, as netpbm reads it.
  std::string ppm = "P3\n5 3\n255\n";
  // Fifteen different colours fit the sixteen of four planes. Red rises in steps of 17 and blue
  // falls by 1 from 255, so an exact comparison also notices a loss of the lowest bits.
  for (int i = 0; i < 15; ++i)
    ppm += std::to_string(i * 17) + " 0 " + std::to_string(255 - i) + " ";
  write_bytes(dir / "in.ppm", Bytes(ppm.begin(), ppm.end()));
  ASSERT_TRUE(shell("ppmtopcx -planes=4 -xpos=16 -ypos=8 " + dir / "in.ppm" + " > " +
                    dir / "planar.pcx 2>/dev/null"));
  ASSERT_RUNS(celconv({"pcx-to-png", dir / "planar.pcx", dir / "planar.png"}));
  const PillowSees planar = pillow_reads(dir / "planar.png");
  // The width has to be the distance between the window's edges plus one. Taking the right edge
  // alone, with the window starting at 16, would give 21 instead of 5.
  EXPECT_EQ(planar.width, 5u);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(planar.rgba[4 * i], i * 17);
    EXPECT_EQ(planar.rgba[4 * i + 2], 255 - i);
  }
}

// Two barriers are tried in turn. The default limit refuses the size claimed by the header; once
// the limit is raised above it, the few bytes of data are what the picture is refused for.
TEST(AssetPcx, AVastPictureInAFewBytesIsRefusedBeforeItsMemoryIsTaken) {
  TempDir dir;
  // 65535 x 65535 pixels of 8 bits claimed by a header and four bytes of data.
  Bytes pcx(128 + 4, 0);
  pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
  pcx[8] = pcx[10] = 0xFE, pcx[9] = pcx[11] = 0xFF;  // the window ends at (65534, 65534)
  pcx[65] = 1;
  // A row is 65535 bytes, matching the claimed width, so the header agrees with itself and the
  // refusal has to come from the size or the missing data.
  pcx[66] = pcx[67] = 0xFF;
  pcx[128] = pcx[130] = 0xFF;  // two runs of 63 pixels
  write_bytes(dir / "vast.pcx", pcx);
  RunResult limited = celconv({"pcx-to-png", dir / "vast.pcx", dir / "o.png"});
  EXPECT_EQ(limited.status, 1) << limited;
  EXPECT_NE(limited.err.find("a PCX picture of 4294836225 pixels; celconv reads at most"),
            std::string::npos)
      << limited.err;
  // The new limit of 5000000000 is above the 4294836225 pixels claimed and does not fit in 32
  // bits, so the option's value has to be read as a wider number.
  RunResult raised =
      celconv({"pcx-to-cel", dir / "vast.pcx", dir / "o.cel", "--max-pixels", "5000000000"});
  EXPECT_EQ(raised.status, 1) << raised;
  EXPECT_NE(raised.err.find("ends before the picture's 4294836225 pixels"), std::string::npos)
      << raised.err;
  EXPECT_FALSE(fs::exists(dir / "o.png"));
  EXPECT_FALSE(fs::exists(dir / "o.cel"));
}

TEST(AssetPcx, WrittenPcxIsReadByTheLibraryExactly) {
  TempDir dir;
  const Bytes palette = game_palette();
  Bytes pixels(64000);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // In the upper 100 rows each pixel differs from its neighbour, and values such as 200 and 240
    // occur alone. PCX marks a run by the top two bits of a byte, so single pixels from 192 up
    // must be written as runs of one. The lower rows step by 31 and, cut to a byte, pass through
    // all 256 values.
    pixels[i] = static_cast<std::uint8_t>(i / 320 < 100 ? i % 7 * 40 : i * 31 + i / 320);
  }
  const Bytes cel = cel_bytes(320, 200, palette, pixels);
  write_bytes(dir / "screen.cel", cel);
  ASSERT_RUNS(celconv({"cel-to-pcx", dir / "screen.cel", dir / "screen.pcx"}));
  // The buffers match a screen of 320 x 200 and a palette of 768 levels, and the call is given no
  // sizes, so the file read here has to keep to that shape. The levels come back as 6-bit values
  // and are compared with the palette directly.
  Bytes frame(64000), levels(768);
  ASSERT_EQ(rasterlib::PCX((dir / "screen.pcx").c_str(), frame.data(), levels.data()), 1);
  EXPECT_EQ(frame, pixels);
  EXPECT_EQ(levels, palette);
  ASSERT_RUNS(celconv({"pcx-to-cel", dir / "screen.pcx", dir / "back.cel"}));
  EXPECT_EQ(read_bytes(dir / "back.cel"), cel);

  // Any size from a picture: Pillow reads the indices and colours written.
  write_bytes(dir / "odd.cel", cel_bytes(13, 7, palette, sparse_pixels(13 * 7, 5)));
  ASSERT_RUNS(celconv({"cel-to-png", dir / "odd.cel", dir / "odd.png"}));
  ASSERT_RUNS(celconv({"png-to-pcx", dir / "odd.png", dir / "odd.pcx"}));
  const PillowSees odd = pillow_reads(dir / "odd.pcx");
  EXPECT_EQ(odd.pixels, sparse_pixels(13 * 7, 5));
  Bytes eight;
  for (std::uint8_t v : palette) eight.push_back(scaled(v));
  EXPECT_EQ(Bytes(odd.palette.begin(), odd.palette.begin() + 768), eight);
}

// --------------------------------------------------------------- GIF and BMP

TEST(AssetGifBmp, IndicesAndPalettesSurviveGifAndBmp) {
  TempDir dir;
  const Bytes palette = game_palette();
  // A row of 11 pixels is no multiple of 4, so the BMP needs padding at the end of each row, and
  // none of it may show up among the pixels read back.
  const Bytes cel = cel_bytes(11, 6, palette, sparse_pixels(11 * 6, 7));
  write_bytes(dir / "a.cel", cel);
  Bytes eight;
  for (std::uint8_t v : palette) eight.push_back(scaled(v));
  for (const char* name : {"a.gif", "a.bmp"}) {
    SCOPED_TRACE(name);
    // The command is named for PNG, but the ending of the output path decides what is written, as
    // the readings by Pillow confirm. The way back through png-to-cel likewise accepts both forms.
    ASSERT_RUNS(celconv({"cel-to-png", dir / "a.cel", dir / name}));
    const PillowSees seen = pillow_reads(dir / name);
    EXPECT_EQ(seen.mode, "P");
    EXPECT_EQ(seen.pixels, Bytes(cel.begin() + 800, cel.end()));
    EXPECT_EQ(Bytes(seen.palette.begin(), seen.palette.begin() + 768), eight);
    ASSERT_RUNS(celconv({"png-to-cel", dir / name, dir / "back.cel"}));
    EXPECT_EQ(read_bytes(dir / "back.cel"), cel);
    RunResult info = celconv({"info", dir / name});
    EXPECT_RUNS(info);
    EXPECT_NE(info.out.find("width: 11\nheight: 6\npalette: 256 entries"), std::string::npos)
        << info.out;
  }
  // giflib's own tools read what is written.
  EXPECT_TRUE(shell("giftext " + dir / "a.gif" + " | grep -q 'Width = 11, Height = 6'"));

  // A folder of sprites in both.
  fs::create_directory(dir / "set");
  fs::copy_file(dir / "a.gif", dir / "set/000.gif");
  // The ending in capitals is deliberate: the folder's files must be recognised whatever the case
  // of their endings. Both files hold the same sprite, so the expected RSD has two equal records.
  fs::copy_file(dir / "a.bmp", dir / "set/001.BMP");
  ASSERT_RUNS(celconv({"dir-to-rsd", dir / "set", dir / "set.rsd"}));
  const Bytes sprite(cel.begin() + 800, cel.end());
  EXPECT_EQ(read_bytes(dir / "set.rsd"), rsd_of({sprite, sprite}, 11, 6));

  // A GIF or PNG can mark an entry as transparent, but the BMP output cannot, so the option is
  // refused and not silently ignored.
  RunResult bmp_clear = celconv({"cel-to-png", dir / "a.cel", dir / "t.bmp", "--transparent"});
  EXPECT_EQ(bmp_clear.status, 1);
  EXPECT_NE(bmp_clear.err.find("a BMP holds no transparency"), std::string::npos);
}

// ------------------------------------------------------------------ preview

TEST(AssetPreview, AnEnlargementCorrectedToTheMonitorsShape) {
  TempDir dir;
  Bytes pixels(64000);
  // Every pixel holds the number of its row, 0 to 199, so any pixel of an enlargement tells which
  // source row it was taken from.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i / 320);
  write_bytes(dir / "s.cel", cel_bytes(320, 200, game_palette(), pixels));
  ASSERT_RUNS(celconv({"cel-to-png", dir / "s.cel", dir / "big.png", "--scale", "2", "--aspect"}));
  const PillowSees big = pillow_reads(dir / "big.png");
  EXPECT_EQ(big.width, 640u);
  EXPECT_EQ(big.height, 480u);  // 4:3
  // Row r of the picture shows on 2.4 rows: output row y shows row y * 200 / 480.
  for (unsigned y : {0u, 1u, 2u, 3u, 239u, 479u}) {
    // Integer division picks the row: y = 2 gives 400 / 480 = 0 and y = 3 gives 600 / 480 = 1,
    // while 239 gives 99 and the last row, 479, gives 199. Looking at column 639 checks the right
    // edge as well.
    EXPECT_EQ(big.pixels[std::size_t{y} * 640 + 639], y * 200 / 480) << "row " << y;
  }
  ASSERT_RUNS(celconv({"cel-to-png", dir / "s.cel", dir / "x3.png", "--scale=3"}));
  const PillowSees x3 = pillow_reads(dir / "x3.png");
  EXPECT_EQ(x3.width, 960u);
  EXPECT_EQ(x3.height, 600u);
  // The first pixel of the last output row: 599 / 3 is 199, the last row of the source.
  EXPECT_EQ(x3.pixels[599 * 960], 199);
  // The default is the picture itself.
  ASSERT_RUNS(celconv({"cel-to-png", dir / "s.cel", dir / "one.png"}));
  EXPECT_EQ(pillow_reads(dir / "one.png").pixels, pixels);
  // A scale of 17 is turned down as a bad option value with status 2, whereas the refused pictures
  // and palettes in the tests above end with status 1.
  RunResult bad = celconv({"cel-to-png", dir / "s.cel", dir / "z.png", "--scale", "17"});
  EXPECT_EQ(bad.status, 2);
}

}  // namespace
