// The kind test: every kind the kit reads told from its first bytes, the
// order in which overlapping signatures are tried, and what is said of
// bytes of no kind. The fixtures are written out byte by byte here, apart
// from the kit's constants, so that a wrong magic number cannot hide.
#include "formats/kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cel_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using formats::Kind;

// The bytes end where the string does, with no zero after them, so a case whose signature needs a
// zero gets it from then().
Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// The total is the length of the result, not the number of bytes added: then(text("BM"), 100) is
// the 2 letters and 98 zeros. A total below b's own length would cut b short. b is a copy, so
// padding kPngSignature leaves the constant as it was.
Bytes then(Bytes b, std::size_t total, std::uint8_t fill = 0) {
  b.resize(total, fill);
  return b;
}

const Bytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct KindCase {
  const char* what;
  Bytes bytes;
  Kind kind;
};

TEST(Kind, EachKindIsToldFromItsFirstBytes) {
  Bytes cel = testsupport::cel_bytes(2, 1, Bytes(768, 1), {0, 1});
  // The text is 11 bytes, so a total of 14 adds three zeros: one that ends the signature and two
  // for the count. The case cut off before its count stops at 12, with the first of them alone.
  Bytes rsd = then(text("SAVEtheB52s"), 14);  // the zero byte, a count of 0
  // Several cases are 768 bytes long, the length of a bare palette, to pin which test wins. The
  // two CEL bytes, the PNG signature and the GIMP heading outweigh that length; 0x0A and BM do
  // not, though at other lengths they are enough for PCX and BMP.
  const std::vector<KindCase> cases = {
      {"CEL", cel, Kind::kCel},
      {"CEL cut off after its magic", {0x19, 0x91}, Kind::kCel},
      {"CEL of 768 bytes in all", then({0x19, 0x91}, 768), Kind::kCel},
      {"RSD", rsd, Kind::kRsd},
      {"RSD cut off before its count", then(text("SAVEtheB52s"), 12), Kind::kRsd},
      {"PCX of 8 bits", then({0x0A, 5, 1, 8}, 128 + 769), Kind::kPcx},
      {"PCX of 1 bit, a header alone", then({0x0A, 5, 1, 1}, 128), Kind::kPcx},
      {"PCX of one byte", {0x0A}, Kind::kPcx},
      {"PNG", then(kPngSignature, 60), Kind::kPng},
      {"PNG of 768 bytes, a swatch say", then(kPngSignature, 768), Kind::kPng},
      {"GIF87a", then(text("GIF87a"), 40), Kind::kGif},
      {"GIF89a", then(text("GIF89a"), 40), Kind::kGif},
      {"BMP", then(text("BM"), 100), Kind::kBmp},
      {"the kit's bare palette, 6-bit", Bytes(768, 63), Kind::kBarePalette},
      {"a bare palette of 8-bit levels", Bytes(768, 200), Kind::kBarePalette},
      // One byte or two are not enough to outweigh the length.
      {"a bare palette beginning with PCX's byte", then({0x0A, 0x0B}, 768), Kind::kBarePalette},
      {"a bare palette beginning with BM", then(text("BM"), 768), Kind::kBarePalette},
      {"GIMP palette", text("GIMP Palette\nName: x\n0 0 0 black\n"), Kind::kGimpPalette},
      {"GIMP palette, CRLF", text("GIMP Palette\r\n255 0 0\r\n"), Kind::kGimpPalette},
      {"GIMP palette of exactly 768 bytes", then(text("GIMP Palette\n"), 768, ' '),
       Kind::kGimpPalette},
      {"JASC-PAL", text("JASC-PAL\r\n0100\r\n1\r\n0 0 0\r\n"), Kind::kJascPalette},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.what);
    const formats::Result<Kind> k = formats::identify(c.bytes);
    // A failed ASSERT leaves the whole test, so value() below is read only from a result that
    // holds a kind. The EXPECT after it lets the remaining cases run.
    ASSERT_TRUE(k.ok()) << k.message();
    EXPECT_EQ(k.value(), c.kind) << formats::kind_name(k.value());
  }
}

struct UnknownCase {
  const char* what;
  Bytes bytes;
  const char* says;  // the message holds this
};

TEST(Kind, BytesOfNoKindSayWhy) {
  // 767 and 769 bytes lie on either side of the bare palette's 768, so a length that is merely
  // close must be refused. GIF90a parts from both GIF signatures at its fourth byte, so it is
  // neither a match nor a signature cut off.
  const std::vector<UnknownCase> cases = {
      {"empty", {}, "is empty"},
      {"text", text("hello, world\n"), "not a CEL, PCX, RSD or PAL file"},
      {"767 bytes", Bytes(767, 1), "nor a PNG, GIF or BMP picture, nor a GIMP or JASC-PAL palette"},
      {"769 bytes", Bytes(769, 1), "not a CEL, PCX, RSD or PAL file"},
      {"half a CEL magic", {0x19}, "not a CEL"},
      {"the magic the wrong way round", {0x91, 0x19, 0, 0}, "not a CEL"},
      {"PNG signature cut off", Bytes(kPngSignature.begin(), kPngSignature.begin() + 5),
       "its 5 bytes are the beginning of a PNG signature, cut off"},
      {"GIF signature cut off", text("GIF8"),
       "its 4 bytes are the beginning of a GIF signature, cut off"},
      {"RSD signature cut off", text("SAVEthe"),
       "its 7 bytes are the beginning of an RSD signature, cut off"},
      {"RSD signature without its zero", text("SAVEtheB52sX00"), "not a CEL"},
      {"GIF of another version", then(text("GIF90a"), 40), "not a CEL"},
  };
  for (const UnknownCase& c : cases) {
    SCOPED_TRACE(c.what);
    const formats::Result<Kind> k = formats::identify(c.bytes);
    // The streamed part is evaluated only when the assertion fails, which is when a kind was found
    // and value() can be read.
    ASSERT_FALSE(k.ok()) << formats::kind_name(k.value());
    EXPECT_NE(k.message().find(c.says), std::string::npos) << k.message();
  }
  // An empty file is said to be empty and nothing else.
  EXPECT_EQ(formats::identify(Bytes{}).message(), "is empty");
}

// The lists are written by hand, so a kind added to the enum is not checked until it is put in one
// of them.
TEST(Kind, EachKindIsOneOfPictureOrPaletteOrSpriteSet) {
  const std::vector<Kind> pictures = {Kind::kCel, Kind::kPcx, Kind::kPng, Kind::kGif, Kind::kBmp};
  const std::vector<Kind> palettes = {Kind::kBarePalette, Kind::kGimpPalette, Kind::kJascPalette};
  for (Kind k : pictures) {
    EXPECT_TRUE(formats::is_picture(k)) << formats::kind_name(k);
    // Together with the line above, this holds each picture kind to exactly one of the three
    // groups.
    EXPECT_FALSE(formats::is_palette(k) || formats::is_sprite_set(k)) << formats::kind_name(k);
  }
  for (Kind k : palettes) {
    EXPECT_TRUE(formats::is_palette(k)) << formats::kind_name(k);
    EXPECT_FALSE(formats::is_picture(k) || formats::is_sprite_set(k)) << formats::kind_name(k);
  }
  EXPECT_TRUE(formats::is_sprite_set(Kind::kRsd));
  EXPECT_FALSE(formats::is_picture(Kind::kRsd) || formats::is_palette(Kind::kRsd));
  // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
  EXPECT_STREQ(formats::kind_name(Kind::kBarePalette), "bare palette");
  EXPECT_STREQ(formats::format_name(Kind::kBarePalette), "PAL");
}

}  // namespace
