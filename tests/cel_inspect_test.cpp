// formats::cel::inspect: for files built byte by byte, the first fault, the
// region the bytes end in and the size it reads, at every edge of the layout;
// and that it accepts exactly what view() accepts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "formats/cel.h"
#include "support/cel_bytes.h"
#include "support/files.h"

namespace {

namespace cel = formats::cel;
using cel::Fault;
using cel::Region;
using testsupport::byte_pattern;
using testsupport::Bytes;
using testsupport::cel_bytes;

// Takes its bytes by value, so the caller's copy stays whole. A length above the size would pad
// with zeros instead, so callers pass a shorter one.
Bytes cut(Bytes b, std::size_t length) {
  b.resize(length);
  return b;
}

// The index is not checked, so it must lie inside the bytes.
Bytes with_byte(Bytes b, std::size_t at, std::uint8_t value) {
  b[at] = value;
  return b;
}

// A 3 x 2 picture: 806 bytes.
Bytes small() {
  // 32 bytes of header, 768 of palette and 3 * 2 = 6 of pixels make the 806.
  return cel_bytes(3, 2, byte_pattern(768, 3), Bytes{1, 2, 3, 4, 5, 6});
}

// Changes the second byte only, so a check that looked at the first alone would let it through.
Bytes wrong_magic(Bytes b) {
  return with_byte(std::move(b), 1, 0x92);
}

// The rows pin an order of faults: a missing size comes before a wrong magic, and a wrong magic
// before any later cut. At 5 bytes a wrong magic is still kNoSize, at 6 it is kWrongMagic.
TEST(CelInspectTest, FindsTheFirstFaultAtEachEdgeOfTheLayout) {
  struct Case {
    const char* name;
    Bytes bytes;
    Fault fault;
    // Told apart from the fault: a wrong magic cut at 6 bytes still ends in kHeader, and a whole
    // one in kNone.
    Region cut_in;
    bool magic;
    // Read as far as the bytes go: at 5 bytes the height's high byte is missing and counts as 0,
    // which still gives 2.
    unsigned width, height;
    // Stays 0 until all six bytes of magic and size are there, then is 800 + width * height,
    // whether or not the magic is right.
    std::size_t needed;
  };
  // Widened before multiplying, since 65535 * 65535 = 4294836225 overflows a 32-bit int.
  const std::size_t big = 800 + std::size_t{65535} * 65535;
  const Case cases[] = {
      {"nothing", {}, Fault::kNoSize, Region::kMagic, false, 0, 0, 0},
      {"half the magic", cut(small(), 1), Fault::kNoSize, Region::kMagic, false, 0, 0, 0},
      {"the magic alone", cut(small(), 2), Fault::kNoSize, Region::kSize, true, 0, 0, 0},
      {"one byte short of the size", cut(small(), 5), Fault::kNoSize, Region::kSize, true, 3, 2, 0},
      {"too short, wrong magic", cut(wrong_magic(small()), 5), Fault::kNoSize, Region::kSize, false,
       3, 2, 0},
      {"the size and no more", cut(small(), 6), Fault::kCutInHeader, Region::kHeader, true, 3, 2,
       806},
      {"wrong magic after the size", cut(wrong_magic(small()), 6), Fault::kWrongMagic,
       Region::kHeader, false, 3, 2, 806},
      {"one byte short of the header", cut(small(), 31), Fault::kCutInHeader, Region::kHeader, true,
       3, 2, 806},
      {"exactly the header", cut(small(), 32), Fault::kCutInPalette, Region::kPalette, true, 3, 2,
       806},
      {"one byte short of the palette", cut(small(), 799), Fault::kCutInPalette, Region::kPalette,
       true, 3, 2, 806},
      {"header and palette, no pixel", cut(small(), 800), Fault::kCutInPixels, Region::kPixels,
       true, 3, 2, 806},
      {"one byte short of the pixels", cut(small(), 805), Fault::kCutInPixels, Region::kPixels,
       true, 3, 2, 806},
      {"whole", small(), Fault::kNone, Region::kNone, true, 3, 2, 806},
      {"bytes after the pixels", cel_bytes(3, 2, Bytes(768), Bytes(9)), Fault::kNone, Region::kNone,
       true, 3, 2, 806},
      {"wrong magic, whole", wrong_magic(small()), Fault::kWrongMagic, Region::kNone, false, 3, 2,
       806},
      {"magic bytes swapped", with_byte(with_byte(small(), 0, 0x91), 1, 0x19), Fault::kWrongMagic,
       Region::kNone, false, 3, 2, 806},
      {"0 x 0, whole at 800", cel_bytes(0, 0, Bytes(768), {}), Fault::kNone, Region::kNone, true, 0,
       0, 800},
      {"0 x 0, one byte short", cut(cel_bytes(0, 0, Bytes(768), {}), 799), Fault::kCutInPalette,
       Region::kPalette, true, 0, 0, 800},
      {"largest size, no pixel", cel_bytes(65535, 65535, Bytes(768), {}), Fault::kCutInPixels,
       Region::kPixels, true, 65535, 65535, big},
      // Depth and compression are the decoder's business, as for view().
      {"depth 4, compressed", with_byte(with_byte(small(), 10, 4), 11, 1), Fault::kNone,
       Region::kNone, true, 3, 2, 806},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cel::Inspection in = cel::inspect(c.bytes);
    EXPECT_EQ(static_cast<int>(in.fault), static_cast<int>(c.fault));
    EXPECT_EQ(static_cast<int>(in.cut_in), static_cast<int>(c.cut_in));
    EXPECT_EQ(in.magic, c.magic);
    EXPECT_EQ(in.length, c.bytes.size());
    EXPECT_EQ(in.fields.width, c.width);
    EXPECT_EQ(in.fields.height, c.height);
    EXPECT_EQ(in.needed, c.needed);
    // Depends on length alone: true at 800 bytes even when the magic is wrong or the pixels are
    // missing.
    EXPECT_EQ(in.holds(Region::kPalette), c.bytes.size() >= 800);

    // What inspect passes, view takes, and at the same bytes.
    const auto v = cel::view(c.bytes);
    // Must stop here on a mismatch, as the value() calls below need a view that succeeded.
    ASSERT_EQ(in.ok(), v.ok());
    if (!v) {
      // A refused file gives no partial view, even where its whole palette is present.
      EXPECT_TRUE(in.view.palette.empty());
      EXPECT_TRUE(in.view.pixels.empty());
      continue;
    }
    EXPECT_EQ(in.view.width, v.value().width);
    EXPECT_EQ(in.view.height, v.value().height);
    // Equal pointers, not just equal contents, show that both views look into the same buffer.
    EXPECT_EQ(in.view.palette.data(), v.value().palette.data());
    EXPECT_EQ(in.view.palette.size(), v.value().palette.size());
    EXPECT_EQ(in.view.pixels.data(), v.value().pixels.data());
    EXPECT_EQ(in.view.pixels.size(), v.value().pixels.size());
  }
}

// Every header field where the layout puts it, each byte distinct so that a
// field read from a neighbour's offset shows; and a header cut off reads the
// fields it lacks as 0.
TEST(CelInspectTest, ReadsTheHeaderFieldsAsFarAsTheBytesGo) {
  Bytes file = small();
  // Starts at 6 to keep the magic and size valid. Offset 6 becomes 0x46 and offset 31 becomes
  // 0x5F.
  for (std::size_t i = 6; i < 32; ++i) file[i] = static_cast<std::uint8_t>(0x40 + i);
  const cel::Inspection whole = cel::inspect(file);
  const auto stored = cel::read_fields(file);
  ASSERT_TRUE(stored.ok());
  // Low byte first: offsets 6 and 7 hold 0x46 and 0x47, giving 0x4746.
  EXPECT_EQ(whole.fields.x, 0x4746u);
  EXPECT_EQ(whole.fields.y, 0x4948u);
  EXPECT_EQ(whole.fields.depth, 0x4Au);
  EXPECT_EQ(whole.fields.compression, 0x4Bu);
  EXPECT_EQ(whole.fields.size, 0x4F4E4D4Cu);
  EXPECT_EQ(whole.fields.reserved, stored.value().reserved);
  // The reserved bytes run from offset 16 (0x40 + 16 = 0x50) to the header's last, 31.
  EXPECT_EQ(whole.fields.reserved[0], 0x50);
  EXPECT_EQ(whole.fields.reserved[15], 0x5F);

  // Nine bytes end after offset 8, the low byte of y, so y keeps 0x48 and its high byte reads as
  // 0.
  const cel::Inspection cut_in_y = cel::inspect(cut(file, 9));
  EXPECT_EQ(cut_in_y.fields.x, 0x4746u);
  EXPECT_EQ(cut_in_y.fields.y, 0x48u);
  EXPECT_EQ(cut_in_y.fields.depth, 0u);
  EXPECT_EQ(cut_in_y.fields.size, 0u);
}

}  // namespace
