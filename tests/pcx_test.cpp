// PCX pictures: run decoding, palette delivery, refused and damaged files,
// and files written by encoders from outside the project.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "rasterlib/rasterlib.h"
#include "support/files.h"
#include "support/guarded_buffer.h"
#include "support/temp_dir.h"

namespace {

using testsupport::Bytes;
using testsupport::GuardedBuffer;
constexpr std::size_t kPixels = 64000;

// Header of a 320 x 200 picture of 8 bits in one plane, 320 bytes a line.
Bytes good_header() {
  Bytes h(128, 0);
  h[0] = 0x0A;  // manufacturer
  h[1] = 5;     // version
  h[2] = 1;     // run-length encoding
  h[3] = 8;     // bits per pixel
  h[8] = 0x3F;  // right edge 319, low byte
  h[9] = 0x01;
  h[10] = 199;   // bottom edge
  h[65] = 1;     // planes
  h[66] = 0x40;  // 320 bytes a line, low byte
  h[67] = 0x01;
  h[68] = 1;  // palette of colours
  return h;
}

// Header, pixel data, marker byte and the 8-bit palette.
Bytes pcx_file(const Bytes& data, const Bytes& levels8, const Bytes& header = good_header()) {
  Bytes f = header;
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0x0C);
  f.insert(f.end(), levels8.begin(), levels8.end());
  return f;
}

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs of up to 63; a lone pixel below C0h as itself. With break_rows no
// run goes on into the next row, as encoders usually write.
Bytes encode(const Bytes& px, bool break_rows) {
  Bytes out;
  for (std::size_t i = 0; i < px.size();) {
    std::size_t limit = std::min<std::size_t>(px.size(), i + 63);
    if (break_rows) limit = std::min(limit, (i / 320 + 1) * 320);
    std::size_t j = i + 1;
    while (j < limit && px[j] == px[i]) ++j;
    if (j - i == 1 && px[i] < 0xC0) {
      out.push_back(px[i]);
    } else {
      out.push_back(static_cast<std::uint8_t>(0xC0 | (j - i)));
      out.push_back(px[i]);
    }
    i = j;
  }
  return out;
}

// Entry k's levels: distinct at 6 bits, with low bits that the conversion drops.
Bytes test_levels8() {
  Bytes p(768);
  for (int k = 0; k < 256; ++k) {
    p[3 * k] = static_cast<std::uint8_t>((k & 63) * 4 + 3);
    p[3 * k + 1] = static_cast<std::uint8_t>((k >> 6) * 84 + 1);
    p[3 * k + 2] = static_cast<std::uint8_t>((63 - (k & 63)) * 4);
  }
  return p;
}

Bytes to_6_bits(const Bytes& levels8) {
  Bytes p(levels8);
  for (auto& v : p) v = static_cast<std::uint8_t>(v / 4);
  return p;
}

// Long runs, runs that go on across rows, colours of C0h and above, noise.
Bytes test_picture() {
  Bytes px(kPixels);
  for (std::size_t k = 0; k < kPixels; ++k) {
    const std::size_t x = k % 320, y = k / 320;
    std::size_t c;
    if (y < 50) {
      c = 0xC0 + (x / 100 + y / 10) % 64;  // 100-pixel bands
    } else if (y < 100) {
      c = (k / 500) % 2 ? 0xD0 + (k / 1000) % 32 : 0x20;  // 500-pixel runs over row ends
    } else if (y < 150) {
      c = (x * 37 + y * 91 + (x * y) % 7) & 0xFF;  // hardly any runs
    } else {
      c = (x / 3) % 2 ? 0x30 : 0xF0 + y % 16;  // short runs
    }
    px[k] = static_cast<std::uint8_t>(c);
  }
  for (std::size_t x = 0; x < 256; ++x) px[100 * 320 + x] = static_cast<std::uint8_t>(x);
  return px;
}

// A picture of one colour, as data that completes all 64,000 pixels after
// `done` pixels are already there.
Bytes runs_of(std::uint8_t colour, std::size_t done) {
  return encode(Bytes(kPixels - done, colour), false);
}

std::array<std::uint8_t, 768> dac() {
  return pc::machine().vga().dac();
}

// The DAC set to a pattern that no test picture's palette has.
void mark_dac() {
  pc::machine().reset();
  Bytes p(768);
  for (std::size_t i = 0; i < 768; ++i) p[i] = static_cast<std::uint8_t>((i * 5 + 1) & 63);
  rasterlib::pal_set(p.data());
}

TEST(Pcx, DecodesLiteralsAndRuns) {
  struct Case {
    const char* what;
    Bytes data;
    Bytes pixels;
  };
  const Case cases[] = {
      {"literals and a run", {0x05, 0xC3, 0x07, 0xBF}, {5, 7, 7, 7, 191}},
      {"one pixel of C5h", {0xC1, 0xC5}, {0xC5}},
      {"a count of 0", {0xC0, 0x07}, {}},
      {"63 pixels", {0xFF, 0x02}, Bytes(63, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string name = (dir / "runs.pcx");
    testsupport::write_bytes(name,
                             pcx_file(cat(c.data, runs_of(0x11, c.pixels.size())), test_levels8()));
    GuardedBuffer frame(kPixels, 0xA5);
    std::uint8_t palette[768];
    ASSERT_EQ(rasterlib::PCX(name.c_str(), frame.data(), palette), 1);
    Bytes expected = cat(c.pixels, Bytes(kPixels - c.pixels.size(), 0x11));
    EXPECT_EQ(frame.contents(), expected);
    EXPECT_TRUE(frame.guards_intact());
  }
}

TEST(Pcx, RunsAcrossRowsDecodeLikeRunsCutAtRowEnds) {
  const Bytes picture = test_picture();
  const Bytes by_rows = encode(picture, true);
  const Bytes across = encode(picture, false);
  ASSERT_NE(by_rows, across);
  for (const Bytes& data : {by_rows, across}) {
    testsupport::TempDir dir;
    const std::string name = (dir / "rows.pcx");
    testsupport::write_bytes(name, pcx_file(data, test_levels8()));
    GuardedBuffer frame(kPixels, 0xA5);
    std::uint8_t palette[768];
    ASSERT_EQ(rasterlib::PCX(name.c_str(), frame.data(), palette), 1);
    EXPECT_EQ(frame.contents(), picture);
  }
}

TEST(Pcx, RunsNearTheLastPixelStayInside) {
  // A run of 63 that starts `left` pixels before the end; what it leaves
  // open is made up with another colour, and bytes after the picture are
  // never used.
  for (std::size_t left : {1, 10, 16, 17, 48, 61, 62, 63, 64, 65, 100, 127, 128}) {
    SCOPED_TRACE(left);
    const std::size_t run = std::min<std::size_t>(left, 63);
    Bytes data = cat(encode(Bytes(kPixels - left, 0x21), false), {0xFF, 0x44});
    data = cat(cat(data, encode(Bytes(left - run, 0x66), false)), {0x55, 0xC5, 0x77});
    testsupport::TempDir dir;
    const std::string name = (dir / "cut.pcx");
    testsupport::write_bytes(name, pcx_file(data, test_levels8()));
    GuardedBuffer frame(kPixels, 0xA5);
    std::uint8_t palette[768];
    ASSERT_EQ(rasterlib::PCX(name.c_str(), frame.data(), palette), 1);
    EXPECT_EQ(frame.contents(),
              cat(cat(Bytes(kPixels - left, 0x21), Bytes(run, 0x44)), Bytes(left - run, 0x66)));
    EXPECT_TRUE(frame.guards_intact());
  }
}

TEST(Pcx, DeliversThePaletteInSixBitsToCallerOrDac) {
  Bytes levels8 = test_levels8();
  const Bytes entry5 = {252, 128, 0};
  std::copy(entry5.begin(), entry5.end(), levels8.begin() + 15);
  const Bytes expected = to_6_bits(levels8);
  ASSERT_EQ(Bytes(expected.begin() + 15, expected.begin() + 18), (Bytes{63, 32, 0}));
  ASSERT_EQ(expected[0], 0);        // 3 becomes 0
  ASSERT_EQ(expected[3 * 63], 63);  // 255 becomes 63

  testsupport::TempDir dir;
  const std::string name = (dir / "pal.pcx");
  testsupport::write_bytes(name, pcx_file(runs_of(0x09, 0), levels8));

  mark_dac();
  const auto before = dac();
  GuardedBuffer frame(kPixels, 0xA5);
  std::array<std::uint8_t, 768 + 2> palette;  // with a guard byte on each side
  palette.fill(0xA5);
  ASSERT_EQ(rasterlib::PCX(name.c_str(), frame.data(), palette.data() + 1), 1);
  EXPECT_EQ(Bytes(palette.begin() + 1, palette.end() - 1), expected);
  EXPECT_EQ(palette.front(), 0xA5);
  EXPECT_EQ(palette.back(), 0xA5);
  EXPECT_EQ(dac(), before);
  EXPECT_EQ(frame.contents(), Bytes(kPixels, 0x09));

  GuardedBuffer second(kPixels, 0xA5);
  ASSERT_EQ(rasterlib::PCX(name.c_str(), second.data(), nullptr), 1);
  const auto loaded = dac();
  EXPECT_EQ(Bytes(loaded.begin(), loaded.end()), expected);
  EXPECT_EQ(second.contents(), Bytes(kPixels, 0x09));
  EXPECT_TRUE(second.guards_intact());
}

// Nothing of frame buffer, DAC and caller's palette may change.
void expect_untouched(const char* name) {
  mark_dac();
  const auto before = dac();
  GuardedBuffer frame(kPixels, 0xA5);
  std::array<std::uint8_t, 768> palette;
  palette.fill(0x3C);
  EXPECT_EQ(rasterlib::PCX(name, frame.data(), palette.data()), 0);
  EXPECT_EQ(rasterlib::PCX(name, frame.data(), nullptr), 0);
  EXPECT_EQ(frame.contents(), Bytes(kPixels, 0xA5));
  EXPECT_TRUE(frame.guards_intact());
  EXPECT_TRUE(std::all_of(palette.begin(), palette.end(), [](auto b) { return b == 0x3C; }));
  EXPECT_EQ(dac(), before);
}

TEST(Pcx, MissingFileTouchesNothing) {
  testsupport::TempDir dir;
  expect_untouched((dir / "absent.pcx").c_str());
}

TEST(Pcx, RefusesFilesItCannotDecode) {
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t byte;
  };
  const Case cases[] = {
      {"manufacturer", 0, 0x0B},
      {"encoding", 2, 0},
      {"bits per pixel", 3, 4},
      {"left edge", 4, 1},
      {"left edge, high byte", 5, 1},
      {"top edge", 6, 1},
      {"right edge", 8, 0x3E},
      {"right edge, high byte", 9, 2},
      {"bottom edge", 10, 0xC6},
      {"bottom edge, high byte", 11, 1},
      {"planes", 65, 3},
      {"bytes per line", 66, 0x42},
      {"bytes per line, high byte", 67, 0},
  };
  const Bytes data = runs_of(0x09, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes header = good_header();
    header[c.at] = c.byte;
    testsupport::TempDir dir;
    const std::string name = (dir / "bad.pcx");
    testsupport::write_bytes(name, pcx_file(data, test_levels8(), header));
    expect_untouched(name.c_str());
  }
  // Too short for a header and a palette.
  for (std::size_t length : {0, 127, 128, 895}) {
    SCOPED_TRACE(length);
    Bytes file = pcx_file(Bytes(4000, 0x01), test_levels8());
    file.resize(length);
    testsupport::TempDir dir;
    const std::string name = (dir / "short.pcx");
    testsupport::write_bytes(name, file);
    expect_untouched(name.c_str());
  }
}

TEST(Pcx, DataEndingEarlyLeavesColour255AndGivesZero) {
  Bytes small_levels(768);  // all below C0h, so each decodes as one pixel
  for (std::size_t i = 0; i < 768; ++i) small_levels[i] = static_cast<std::uint8_t>(i % 0xC0);
  Bytes start(1000);
  for (std::size_t i = 0; i < 1000; ++i) start[i] = static_cast<std::uint8_t>(i / 50 + 1);

  struct Case {
    const char* what;
    Bytes file;
    Bytes decoded;  // then 255 up to the last pixel
    Bytes palette;
  };
  const Case cases[] = {
      // Marker and palette are read on as pixel data.
      {"1000 pixels, marker, palette", pcx_file(encode(start, false), small_levels),
       cat(cat(start, {0x0C}), small_levels), to_6_bits(small_levels)},
      // The colour of the last run would come from past the end.
      {"ends on a run byte", cat(good_header(), cat(Bytes(999, 0x10), {0xC5})), Bytes(999, 0x10),
       to_6_bits(cat(Bytes(767, 0x10), {0xC5}))},
      {"header and palette only", cat(good_header(), Bytes(768, 0x20)), Bytes(768, 0x20),
       Bytes(768, 0x08)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string name = (dir / "short.pcx");
    testsupport::write_bytes(name, c.file);
    GuardedBuffer frame(kPixels, 0xA5);
    std::uint8_t palette[768];
    EXPECT_EQ(rasterlib::PCX(name.c_str(), frame.data(), palette), 0);
    EXPECT_EQ(frame.contents(), cat(c.decoded, Bytes(kPixels - c.decoded.size(), 0xFF)));
    EXPECT_TRUE(frame.guards_intact());
    EXPECT_EQ(Bytes(palette, palette + 768), c.palette);
  }
}

TEST(Pcx, ReadsLongFilesThrough) {
  // Six bytes a pixel, two empty runs and a run of one, make a file of some
  // 384 KB. Leading single pixels shift the run pairs through every phase, so
  // that wherever the reading splits the file, some run is split from its colour.
  for (std::size_t lead = 0; lead < 6; ++lead) {
    SCOPED_TRACE(lead);
    Bytes picture(kPixels);
    Bytes data;
    for (std::size_t k = 0; k < kPixels; ++k) {
      picture[k] = static_cast<std::uint8_t>(k < lead ? 0x01 : k * 7 + 0x80);
      if (k < lead) {
        data.push_back(picture[k]);
      } else {
        data.insert(data.end(), {0xC0, 0x77, 0xC0, 0x78, 0xC1, picture[k]});
      }
    }
    testsupport::TempDir dir;
    const std::string name = (dir / "long.pcx");
    testsupport::write_bytes(name, pcx_file(data, test_levels8()));
    GuardedBuffer frame(kPixels, 0xA5);
    std::uint8_t palette[768];
    ASSERT_EQ(rasterlib::PCX(name.c_str(), frame.data(), palette), 1);
    EXPECT_EQ(frame.contents(), picture);
    EXPECT_EQ(Bytes(palette, palette + 768), to_6_bits(test_levels8()));
  }
}

// ------------------------------------------------------------ real encoders

std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool have_imagemagick() {
  std::FILE* p = popen("convert -version 2>/dev/null", "r");
  if (p == nullptr) return false;
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out.find("Version: ImageMagick") != std::string::npos;
}

// The first interpreter that has Pillow; empty when none has.
std::string python_with_pillow() {
  for (const char* py : {"python3", "/usr/bin/python3"}) {
    if (run(std::string(py) + " -c 'import PIL.Image'")) return py;
  }
  return {};
}

// An uncompressed 8-bit BMP of the picture with its palette, which both
// encoders read as a palette picture.
Bytes bmp_file(const Bytes& px, const Bytes& levels8) {
  Bytes f;
  auto u16 = [&f](unsigned v) { f.insert(f.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
  auto u32 = [&u16](unsigned v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const unsigned offset = 14 + 40 + 1024;
  f.insert(f.end(), {'B', 'M'});
  // File header; info header: its size, 320 x 200 with rows bottom up, one
  // plane of 8 bits, no compression, the pixel bytes, 72 dpi, 256 colours.
  for (unsigned v : {offset + 64000, 0u, offset, 40u, 320u, 200u}) u32(v);
  u16(1);
  u16(8);
  for (unsigned v : {0u, 64000u, 2835u, 2835u, 256u, 0u}) u32(v);
  for (int k = 0; k < 256; ++k) {
    f.insert(f.end(), {levels8[3 * k + 2], levels8[3 * k + 1], levels8[3 * k], 0});
  }
  for (int y = 199; y >= 0; --y)
    f.insert(f.end(), px.begin() + y * 320, px.begin() + y * 320 + 320);
  return f;
}

TEST(PcxRealFiles, MatchesWhatImageMagickReadsBack) {
  if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  testsupport::TempDir dir;
  const std::string bmp = (dir / "src.bmp"), pcx = (dir / "im.pcx"), rgb = (dir / "im.rgb");
  testsupport::write_bytes(bmp, bmp_file(test_picture(), test_levels8()));
  ASSERT_TRUE(run("convert " + quoted(bmp) + " " + quoted(pcx)));
  ASSERT_TRUE(run("convert " + quoted(pcx) + " -depth 8 " + quoted("rgb:" + rgb)));
  const Bytes colours = testsupport::read_bytes(rgb);
  ASSERT_EQ(colours.size(), 3 * kPixels);

  GuardedBuffer frame(kPixels, 0xA5);
  std::uint8_t palette[768];
  ASSERT_EQ(rasterlib::PCX(pcx.c_str(), frame.data(), palette), 1);
  // The palette's colours are distinct, so matching colours mean matching indices.
  const std::uint8_t* fb = frame.data();
  for (std::size_t k = 0; k < kPixels; ++k) {
    for (std::size_t c = 0; c < 3; ++c) {
      ASSERT_EQ(palette[3 * fb[k] + c], colours[3 * k + c] / 4) << "pixel " << k;
    }
  }
}

TEST(PcxRealFiles, MatchesWhatPillowReadsBack) {
  const std::string py = python_with_pillow();
  if (py.empty()) GTEST_SKIP() << "Pillow is not installed";
  testsupport::TempDir dir;
  const std::string bmp = (dir / "src.bmp"), pcx = (dir / "pil.pcx"), raw = (dir / "pil.raw");
  testsupport::write_bytes(bmp, bmp_file(test_picture(), test_levels8()));
  ASSERT_TRUE(run(
      py + " -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' " +
      quoted(bmp) + " " + quoted(pcx)));
  // Indices, then the palette padded to 256 entries.
  ASSERT_TRUE(
      run(py +
          " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
          "assert im.mode == \"P\"; p = im.getpalette(); "
          "open(sys.argv[2], \"wb\").write(im.tobytes() + bytes(p + [0] * (768 - len(p))))' " +
          quoted(pcx) + " " + quoted(raw)));
  const Bytes back = testsupport::read_bytes(raw);
  ASSERT_EQ(back.size(), kPixels + 768);

  GuardedBuffer frame(kPixels, 0xA5);
  std::uint8_t palette[768];
  ASSERT_EQ(rasterlib::PCX(pcx.c_str(), frame.data(), palette), 1);
  EXPECT_EQ(frame.contents(), Bytes(back.begin(), back.begin() + kPixels));
  EXPECT_EQ(Bytes(palette, palette + 768), to_6_bits(Bytes(back.begin() + kPixels, back.end())));
}

}  // namespace
