// The memory codecs of formats/: for each file kind a table of valid and
// invalid inputs, built byte by byte here, and what each gives back: the
// decoded value, or a message that says what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/cel.h"
#include "formats/palette.h"
#include "formats/pcx.h"
#include "formats/png.h"
#include "formats/rsd.h"
#include "support/cel_bytes.h"
#include "support/files.h"

namespace {

using testsupport::byte_pattern;
using testsupport::Bytes;
using testsupport::cel_bytes;

// Takes its argument by value, so the caller's bytes stay whole. A length beyond the size would
// pad with zeros instead of cutting.
Bytes cut(Bytes b, std::size_t length) {
  b.resize(length);
  return b;
}

// Bytes count from 0 to `top` and start over. A `top` of 63 gives valid six-bit levels, and 255
// gives a modulus of 256 and so every byte value.
Bytes levels(std::uint8_t top) {
  Bytes p(768);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i % (top + 1u));
  return p;
}

template <typename T>
void expect_refused(const formats::Result<T>& r, const std::string& words) {
  // The message is looked at only after a refusal is certain. A failing ASSERT returns from this
  // helper alone; the calling test goes on.
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find(words), std::string::npos) << r.message();
}

// ----------------------------------------------------------------- CEL

TEST(CelCodec, DecodesValidFilesAndSaysWhatIsWrongWithTheRest) {
  // 32 bytes of header, 768 of palette and 15 pixels: 815 bytes in all, which the cut lengths
  // below are measured against.
  const Bytes good = cel_bytes(5, 3, levels(63), byte_pattern(15, 1));
  Bytes deep = good;
  deep[10] = 4;
  Bytes high = good;
  // The palette starts at 32 and has three bytes to an entry, so byte 7 lies in entry 7 / 3 = 2.
  // 64 is one above the highest six-bit level.
  high[32 + 7] = 64;
  Bytes backwards = good;
  std::swap(backwards[0], backwards[1]);
  struct Case {
    const char* what;
    Bytes file;
    const char* refusal;  // null for a file that decodes
  };
  const Case cases[] = {
      {"whole", good, nullptr},
      {"bytes after the picture",
       [&] {
         Bytes b = good;
         b.push_back(9);
         return b;
       }(),
       nullptr},
      {"0 x 0", cel_bytes(0, 0, levels(63), {}), nullptr},
      {"empty", {}, "not a CEL file"},
      {"magic backwards", backwards, "not a CEL file"},
      {"ends in the header", cut(good, 20),
       "its header and palette take 800 bytes, the file has 20"},
      {"ends in the palette", cut(good, 799), "the file has 799"},
      {"one pixel short", cut(good, 814), "a 5 x 3 picture needs 815 bytes, the file has 814"},
      {"depth 4", deep, "depth 4 and compression 0"},
      {"level 64", high, "palette entry 2 has a level of 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = formats::cel::decode(c.file);
    if (c.refusal) {
      expect_refused(r, c.refusal);
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.message();
    // Sizes are stored low byte first. The pictures here are smaller than 256 on a side, so the
    // low byte alone is the size.
    const unsigned w = c.file[2], h = c.file[4];
    EXPECT_EQ(r.value().width, w);
    EXPECT_EQ(r.value().height, h);
    // The end is worked out from the size, not taken from the file, so the extra byte of "bytes
    // after the picture" must not reach the pixels.
    EXPECT_EQ(r.value().pixels, Bytes(c.file.begin() + 800, c.file.begin() + 800 + w * h));
    EXPECT_EQ(Bytes(r.value().palette.begin(), r.value().palette.end()),
              Bytes(c.file.begin() + 32, c.file.begin() + 800));
  }
}

TEST(CelCodec, ViewLooksOnlyAtMagicSizeAndLength) {
  // Levels up to 255, and below an odd depth and compression: `decode` refuses such values, `view`
  // has to let them pass. The picture needs 32 + 768 + 4 = 804 bytes, so 803 is one too few.
  Bytes odd = cel_bytes(2, 2, levels(255), {1, 2, 3, 4});
  odd[10] = 4;
  odd[11] = 7;
  const auto v = formats::cel::view(odd);
  ASSERT_TRUE(v.ok()) << v.message();
  EXPECT_EQ(Bytes(v.value().pixels.begin(), v.value().pixels.end()), (Bytes{1, 2, 3, 4}));
  expect_refused(formats::cel::view(cut(odd, 803)), "needs 804 bytes");
}

TEST(CelCodec, EncodesWhatDecodesBackAndRefusesWhatCannotBeStored) {
  formats::Picture p;
  p.width = 3;
  p.height = 2;
  p.pixels = byte_pattern(6, 2);
  for (std::size_t i = 0; i < p.palette.size(); ++i)
    p.palette[i] = static_cast<std::uint8_t>(i % 64);
  const auto bytes = formats::cel::encode(p);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes.value(), cel_bytes(3, 2, Bytes(p.palette.begin(), p.palette.end()), p.pixels));
  const auto back = formats::cel::decode(bytes.value());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value().pixels, p.pixels);

  formats::Picture wide;
  // One more than a 16-bit size field can hold. Cut to 16 bits it would be stored as 0.
  wide.width = 65536;
  expect_refused(formats::cel::encode(wide), "holds at most 65535 x 65535");
  formats::Picture short_pixels = p;
  // Five pixels for a 3 x 2 picture: the encoder must compare the count with the size rather than
  // write a short file.
  short_pixels.pixels.pop_back();
  EXPECT_FALSE(formats::cel::encode(short_pixels).ok());
}

// ----------------------------------------------------------------- RSD

Bytes rsd_file(std::int16_t count, const std::vector<Bytes>& records) {
  Bytes b = {'S', 'A', 'V', 'E', 't', 'h', 'e', 'B', '5', '2', 's', 0};
  b.push_back(static_cast<std::uint8_t>(count));
  b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(count) >> 8));
  for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
  return b;
}

TEST(RsdCodec, ParsesValidFilesAndSaysWhereOthersEnd) {
  // Height 2, width 3, six pixels; then 1 x 1.
  const Bytes two = rsd_file(2, {{2, 3, 1, 2, 3, 4, 5, 6}, {1, 1, 9}});
  Bytes lower = two;
  lower[0] = 's';
  struct Case {
    const char* what;
    Bytes file;
    std::size_t records;
    const char* refusal;
  };
  const Case cases[] = {
      {"two sprites", two, 2, nullptr},
      {"count 0", rsd_file(0, {}), 0, nullptr},
      {"count -1", rsd_file(-1, {}), 0, nullptr},
      {"empty", {}, 0, "not an RSD file"},
      {"lower-case s", lower, 0, "not an RSD file"},
      {"no zero after the signature",
       [&] {
         Bytes b = two;
         b[11] = 1;
         return b;
       }(),
       0, "not an RSD"},
      {"ends in the count", cut(two, 13), 0, "cut off before its count"},
      {"ends in the first pixels", cut(two, 19), 0, "cut off in sprite 0 of 2"},
      {"ends in the second size", cut(two, 23), 1, "cut off in sprite 1 of 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = formats::rsd::parse(c.file);
    const auto prefix = formats::rsd::parse_prefix(c.file);
    if (c.refusal) {
      expect_refused(r, c.refusal);
      // `parse_prefix` may accept a file that `parse` refuses, and then gives the sprites that are
      // whole: none when the cut is in sprite 0, one when it is in sprite 1. Where it refuses as
      // well, there is nothing to count.
      if (prefix.ok()) {
        EXPECT_EQ(prefix.value().records.size(), c.records);
      }
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.value().records.size(), c.records);
    EXPECT_EQ(r.value().length, c.file.size());
  }
  const auto r = formats::rsd::parse(two);
  ASSERT_TRUE(r.ok());
  const formats::rsd::Record& first = r.value().records[0];
  EXPECT_EQ(first.width, 3u);
  EXPECT_EQ(first.height, 2u);
  // The offset is that of the pixels, not of the record: 14 bytes before the first sprite plus its
  // height and width bytes.
  EXPECT_EQ(first.offset, 16u);
  EXPECT_EQ(Bytes(first.pixels.begin(), first.pixels.end()), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(RsdCodec, EncodesTheLayoutByteForByte) {
  const Bytes a = {1, 2, 3, 4, 5, 6};
  const Bytes b = {9};
  // A record names its width first, while the file stores the height first. With 3 x 2, mixing
  // them up would show. The offsets of 0 are no part of the output.
  const formats::rsd::Record records[] = {{3, 2, a, 0}, {1, 1, b, 0}};
  const auto bytes = formats::rsd::encode(records);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes.value(), rsd_file(2, {{2, 3, 1, 2, 3, 4, 5, 6}, {1, 1, 9}}));
  // 3 x 3 calls for nine pixels and `a` has six.
  const formats::rsd::Record wrong[] = {{3, 3, a, 0}};
  EXPECT_FALSE(formats::rsd::encode(wrong).ok());
}

// ----------------------------------------------------------------- PCX

Bytes pcx_header() {
  Bytes h(128, 0);
  h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = 8;
  h[8] = 319 & 0xFF, h[9] = 319 >> 8, h[10] = 199;
  h[65] = 1, h[66] = 320 & 0xFF, h[67] = 320 >> 8;
  return h;
}

// 64,000 pixels of colour 7 as runs of 63 and one of 55, then the palette.
Bytes pcx_file(bool marker) {
  Bytes f = pcx_header();
  // Two top bits set mark a run, with the length in the low six: FF is a run of 63. 1015 x 63 =
  // 63,945 pixels, and the run of 55 after the loop brings them to 64,000.
  for (int i = 0; i < 1015; ++i) f.insert(f.end(), {0xFF, 7});
  f.insert(f.end(), {0xC0 | 55, 7});
  if (marker) f.push_back(0x0C);
  for (int i = 0; i < 768; ++i) f.push_back(static_cast<std::uint8_t>(i));
  return f;
}

TEST(PcxCodec, DecodesTheOneShapeAndSaysWhyOthersAreRefused) {
  Bytes planes = pcx_file(true);
  planes[65] = 3;
  Bytes wrong_maker = pcx_file(true);
  wrong_maker[0] = 0x0B;
  Bytes short_data = pcx_header();
  // With the header this makes 896 bytes, just enough to pass the length check, so the refusal has
  // to come from counting pixels.
  short_data.insert(short_data.end(), 768, 0x01);  // 768 pixels, nothing more
  struct Case {
    const char* what;
    Bytes file;
    const char* refusal;
  };
  const Case cases[] = {
      {"marked palette", pcx_file(true), nullptr},
      {"unmarked palette", pcx_file(false), nullptr},
      {"empty", {}, "not a PCX file"},
      {"manufacturer 0B", wrong_maker, "not a PCX file"},
      {"header only", pcx_header(), "a header and a palette take 896 bytes, the file has 128"},
      {"three planes", planes, "in 3 plane(s)"},
      {"pixels run out", short_data, "ends before the picture's 64000 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = formats::pcx::decode(c.file);
    if (c.refusal) {
      expect_refused(r, c.refusal);
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.value().picture.pixels, Bytes(64000, 7));
    // Palette bytes were written as their index cut to eight bits, so byte 765, the first of entry
    // 255, is 253. Next, the six-bit palette holds a quarter of each file level: 252 becomes 63.
    EXPECT_EQ(r.value().levels8[255 * 3], 765 & 0xFF);
    EXPECT_EQ(r.value().picture.palette[252], 252 / 4);
  }
  EXPECT_EQ(formats::pcx::decode(pcx_file(true)).value().palette_source,
            formats::pcx::PaletteSource::kAfterMarker);
  EXPECT_EQ(formats::pcx::decode(pcx_file(false)).value().palette_source,
            formats::pcx::PaletteSource::kUnmarked);
}

TEST(PcxCodec, PiecesOfAnySizeDecodeLikeTheWholeStream) {
  // Literals, a run whose colour byte lands in the next piece, a zero run.
  Bytes stream;
  for (int i = 0; i < 3000; ++i) {
    // One round gives six pixels: a literal below C0, then C5 C3 as five pixels of colour C3, a
    // colour that would itself pass for a run. C0 11 is a run of length zero and adds nothing.
    // 3000 rounds make 18,000 pixels, well short of 64,000.
    stream.insert(stream.end(), {static_cast<std::uint8_t>(i % 0xC0), 0xC5, 0xC3, 0xC0, 0x11});
  }
  Bytes whole(64000), pieces(64000);
  const bool complete = formats::pcx::decode_pixels(stream, whole.data());
  // A round is five bytes and none of these sizes is a multiple of five, so the cuts drift through
  // it and also part a run's length from its colour.
  for (std::size_t size : {1u, 2u, 3u, 7u, 4096u}) {
    SCOPED_TRACE(size);
    formats::pcx::PixelDecoder d(pieces.data());
    for (std::size_t at = 0; at < stream.size() && !d.complete(); at += size) {
      // The last piece may be shorter than the others: 15,000 bytes in sevens leave 6.
      d.feed(std::span(stream).subspan(at, std::min(size, stream.size() - at)));
    }
    EXPECT_EQ(d.complete(), complete);
    // `finish` tells the decoder that no more pieces will come, so it can fill what is left of the
    // picture, as `decode_pixels` does for a whole stream.
    if (!d.complete()) d.finish();
    EXPECT_EQ(pieces, whole);
  }
  // What the stream does not cover is colour 255.
  EXPECT_FALSE(complete);
  EXPECT_EQ(whole.back(), 255);
}

// -------------------------------------------------------------- palette

TEST(PaletteCodec, TakesExactly768BytesOfSixBitLevels) {
  struct Case {
    const char* what;
    Bytes file;
    const char* refusal;
  };
  Bytes high = levels(63);
  // The last byte of the palette, in entry 767 / 3 = 255, so a check that stops early would miss
  // it.
  high[767] = 64;
  const Case cases[] = {
      {"768 bytes", levels(63), nullptr},
      {"767 bytes", cut(levels(63), 767), "exactly 768 bytes; this one has 767"},
      {"769 bytes",
       [] {
         Bytes b = levels(63);
         b.push_back(0);
         return b;
       }(),
       "this one has 769"},
      {"a level of 64", high, "palette entry 255 has a level of 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = formats::palette::decode(c.file);
    if (c.refusal) {
      expect_refused(r, c.refusal);
    } else {
      ASSERT_TRUE(r.ok());
      // Encoding the decoded palette must give back the same 768 bytes, so nothing is scaled on
      // the way.
      EXPECT_EQ(formats::palette::encode(r.value()), c.file);
    }
  }
  // The library's reading: the first 768 of at least 768, levels as they are.
  Bytes long_file = levels(255);
  // The filler value EE lies past byte 768, so the comparison below would fail if the reading
  // began anywhere but at the front.
  long_file.resize(1000, 0xEE);
  const auto leading = formats::palette::decode_leading(long_file);
  ASSERT_TRUE(leading.ok());
  EXPECT_EQ(Bytes(leading.value().begin(), leading.value().end()), levels(255));
  expect_refused(formats::palette::decode_leading(cut(levels(63), 100)), "this one has 100");
}

// ------------------------------------------------------------------ PNG

TEST(PngCodec, EncodedPicturesDecodeBackAndDamageIsReported) {
  const Bytes pixels = {0, 1, 2, 3, 2, 1};
  // Four entries of three 8-bit levels, as many as the pixels' highest index of 3 calls for.
  const Bytes palette8 = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  const auto png = formats::png::encode_indexed(3, 2, pixels, palette8);
  ASSERT_TRUE(png.ok()) << png.message();
  // The limits equal the picture's size, which must still be accepted. The last argument is
  // wording that the decoder puts into its message when a limit is passed.
  const auto back = formats::png::decode(png.value(), 3, 2, "limit");
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_TRUE(back.value().indexed);
  EXPECT_EQ(back.value().pixels, pixels);
  EXPECT_EQ(back.value().palette, palette8);

  expect_refused(formats::png::decode(png.value(), 2, 2, "at most 2 wide"),
                 "a 3 x 2 picture; at most 2 wide");
  // The closing IEND chunk is 12 bytes long, so losing 20 also damages the chunk before it.
  expect_refused(formats::png::decode(cut(png.value(), png.value().size() - 20), 3, 2, ""),
                 "damaged PNG");
  expect_refused(formats::png::decode(Bytes{1, 2, 3}, 3, 2, ""), "not a PNG file");
  expect_refused(formats::png::encode_indexed(0, 2, {}, palette8), "each side must be at least 1");
}

}  // namespace
