// load_CEL and save_CEL: round trips through files, the header save_CEL
// writes, and the files load_CEL refuses.
#include "formats/cel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "pc/machine.h"
#include "rasterlib/rasterlib.h"
#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using rasterlib::load_CEL;
using rasterlib::save_CEL;
using rasterlib::SPRITE;
namespace far_heap = rasterlib::far_heap;
using testsupport::Bytes;
using testsupport::read_bytes;
using testsupport::write_bytes;

// A CEL file as another writer might make it: any x, y and reserved bytes.
Bytes cel_file(unsigned width, unsigned height, std::uint8_t fill = 0) {
  // The sizes come in as unsigned, not as bytes, so that pictures wider or higher than a sprite
  // can hold, such as 256 x 1, can be made for the refusal cases.
  return testsupport::cel_bytes_filled(static_cast<std::uint16_t>(width),
                                       static_cast<std::uint16_t>(height),
                                       std::size_t{width} * height, fill);
}

class CelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::machine().reset();
    // The mask keeps each value in the DAC's 6-bit range 0-63: i = 0 gives 5, i = 1 gives 42, i =
    // 2 gives 79 & 3Fh = 15. Neighbours differ, so a shifted or swapped palette would show.
    for (std::size_t i = 0; i < palette_.size(); ++i) {
      palette_[i] = static_cast<std::uint8_t>((i * 37 + 5) & 0x3F);
    }
    rasterlib::pal_set(palette_.data());
  }
  // The limit belongs to the heap, not to a sprite, so it would outlive the test that set it.
  // TearDown also runs after a failed ASSERT.
  void TearDown() override { far_heap::remove_limit(); }
  std::string path(const char* name) const { return dir_ / name; }

  testsupport::TempDir dir_;
  std::array<std::uint8_t, formats::cel::kPaletteSize> palette_;
};

TEST_F(CelTest, SavedSpriteLoadsBackWithTheDacPaletteInTheFile) {
  struct Case {
    std::uint8_t width, height;
    // The pixel count as four bytes, low byte first: 255 x 255 = 65025 = FE01h is stored as 01 FE
    // 00 00.
    std::array<std::uint8_t, 4> size_field;
  };
  const Case cases[] = {
      {0, 0, {0, 0, 0, 0}},  {1, 1, {1, 0, 0, 0}},      {5, 3, {15, 0, 0, 0}},
      {3, 5, {15, 0, 0, 0}}, {255, 1, {0xFF, 0, 0, 0}}, {255, 255, {0x01, 0xFE, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.width} << " x " << int{c.height});
    const std::size_t pixels = std::size_t{c.width} * c.height;
    SPRITE out;  // 0 x 0 stays empty, without a block
    if (pixels > 0) {
      ASSERT_EQ(out.allocate(c.width, c.height), 1);
      // The i / 7 term keeps the pattern from repeating every 256 pixels, so a block of pixels
      // written or read at the wrong place would not pass as equal.
      for (std::size_t i = 0; i < pixels; ++i)
        out.spr[i] = static_cast<std::uint8_t>(i * 13 + i / 7);
    }
    const std::string name = path("round.cel");
    ASSERT_EQ(save_CEL(&out, name.c_str()), 1);

    const Bytes file = read_bytes(name);
    // The pixels start at 800, after 32 bytes of header and 768 of palette.
    ASSERT_EQ(file.size(), 800 + pixels);
    const std::uint8_t expected_head[16] = {0x19,
                                            0x91,
                                            c.width,
                                            0,
                                            c.height,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            8,
                                            0,
                                            c.size_field[0],
                                            c.size_field[1],
                                            c.size_field[2],
                                            c.size_field[3]};
    // Bytes 16 to 31 lie between the checked head and the palette and are not compared.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 16), Bytes(expected_head, expected_head + 16));
    EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 800),
              Bytes(palette_.begin(), palette_.end()));

    SPRITE in;
    ASSERT_EQ(load_CEL(&in, name.c_str()), 1);
    // A 0 x 0 picture was saved from a sprite without a block, yet loading it must give a block,
    // so a non-null spr tells a successful load from a refused one.
    ASSERT_NE(in.spr, nullptr);
    EXPECT_EQ(in.get_width(), c.width);
    EXPECT_EQ(in.get_height(), c.height);
    EXPECT_EQ(Bytes(in.spr, in.spr + pixels), Bytes(file.begin() + 800, file.end()));
    // With no pixels, out.spr points to no block, so only the comparison with the file above is
    // made for 0 x 0.
    if (pixels > 0) {
      EXPECT_EQ(Bytes(in.spr, in.spr + pixels), Bytes(out.spr, out.spr + pixels));
    }
  }
  std::array<std::uint8_t, formats::cel::kPaletteSize> dac;
  rasterlib::pal_get(dac.data());
  EXPECT_EQ(dac, palette_);
}

TEST_F(CelTest, LoadReadsOnlyMagicWidthHeightAndPixels) {
  Bytes f = cel_file(4, 2, 0x5A);  // x, y, depth, size, reserved, palette all 5Ah
  // The pixels count 1 to 8, none of them 5Ah, so a read that starts too early or runs into the
  // fill is seen.
  for (int i = 0; i < 8; ++i) f[800 + i] = static_cast<std::uint8_t>(i + 1);
  f.push_back(0x77);  // a byte beyond the picture
  write_bytes(path("odd.cel"), f);
  SPRITE s;
  ASSERT_EQ(load_CEL(&s, path("odd.cel").c_str()), 1);
  // WxH holds the width in its high byte and the height in its low byte: 4 x 2 is 0402h.
  EXPECT_EQ(s.WxH, 0x0402);
  EXPECT_EQ(Bytes(s.spr, s.spr + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(CelTest, RefusedFilesLeaveTheSpriteEmptyAndNothingAllocated) {
  auto cut = [](Bytes f, std::size_t length) {
    f.resize(length);
    return f;
  };
  // Only the two size words change and no pixels are added, so a claim of 65535 x 65535 fits in an
  // 800-byte file.
  auto resized = [](Bytes f, std::uint16_t width, std::uint16_t height) {
    formats::write_u16(f.data() + formats::cel::kWidthOffset, width);
    formats::write_u16(f.data() + formats::cel::kHeightOffset, height);
    return f;
  };
  Bytes backwards = cel_file(2, 2);
  backwards[0] = 0x91;
  backwards[1] = 0x19;
  struct Case {
    const char* what;
    Bytes file;
  };
  // Each cut stops inside a different part: 3 bytes hold half of the width word, 5 half of the
  // height word, and 799 lack the last palette byte of a picture that needs no pixels. 5 x 3 needs
  // 15 pixels, so 14 is one short.
  const Case cases[] = {
      {"magic read backwards", backwards},
      {"width 256", cel_file(256, 1)},
      {"height 300", cel_file(1, 300)},
      {"width and height 65535", resized(cel_file(0, 0), 0xFFFF, 0xFFFF)},
      {"empty file", {}},
      {"ends inside the width", cut(cel_file(2, 2), 3)},
      {"ends inside the height", cut(cel_file(2, 2), 5)},
      {"ends inside the palette", cut(cel_file(0, 0), 799)},
      {"ends one pixel short", cut(cel_file(5, 3), 800 + 14)},
      {"ends before any pixel", cut(cel_file(5, 3), 800)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(path("bad.cel"), c.file);
    // Taken before the load and compared while s is still alive, so a block left in the sprite or
    // lost on the way out would both raise the count.
    const std::size_t before = far_heap::bytes_in_use();
    SPRITE s;
    EXPECT_EQ(load_CEL(&s, path("bad.cel").c_str()), 0);
    EXPECT_EQ(s.spr, nullptr);
    EXPECT_EQ(s.WxH, 0);
    EXPECT_EQ(far_heap::bytes_in_use(), before);
  }
  SPRITE s;
  EXPECT_EQ(load_CEL(&s, path("missing.cel").c_str()), 0);
  EXPECT_EQ(s.WxH, 0);
}

TEST_F(CelTest, LoadWithTheHeapRefusingKeepsTheSizeWithoutABlock) {
  write_bytes(path("big.cel"), cel_file(40, 30));
  // Room for exactly the 1200 pixels is still too little, as a block takes more of the heap than
  // its pixels. Unlike a refused file, this failure leaves 40 x 30 in the sprite.
  far_heap::set_limit(far_heap::bytes_in_use() + 40 * 30);
  SPRITE s;
  EXPECT_EQ(load_CEL(&s, path("big.cel").c_str()), 0);
  EXPECT_EQ(s.spr, nullptr);
  EXPECT_EQ(s.get_width(), 40);
  EXPECT_EQ(s.get_height(), 30);
}

TEST_F(CelTest, SaveOfASizeWithoutABlockTouchesNoFile) {
  far_heap::set_limit(far_heap::bytes_in_use());
  SPRITE s;
  // The failed allocation leaves the size 10 x 10 without a block. That differs from an empty 0 x
  // 0 sprite, which save_CEL accepts.
  ASSERT_EQ(s.allocate(10, 10), 0);
  const Bytes before = cel_file(1, 1, 0x42);
  write_bytes(path("kept.cel"), before);
  EXPECT_EQ(save_CEL(&s, path("kept.cel").c_str()), 0);
  // Unchanged bytes show that the sprite is checked before the file is opened for writing, which
  // would have emptied it.
  EXPECT_EQ(read_bytes(path("kept.cel")), before);
  EXPECT_EQ(save_CEL(&s, path("new.cel").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(path("new.cel")));
}

TEST_F(CelTest, SaveReportsFilesItCannotOpenOrWrite) {
  SPRITE s;
  // An empty sprite can be saved, so the failure here comes from the path alone.
  EXPECT_EQ(save_CEL(&s, path("no/such/dir.cel").c_str()), 0);
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to make a write fail";
  // A small file fails only when the stream's buffer is flushed, a large one
  // already in the middle of writing its pixels.
  for (std::uint8_t side : {2, 200}) {
    SCOPED_TRACE(int{side});
    SPRITE t;
    ASSERT_EQ(t.allocate(side, side), 1);
    std::fill(t.spr, t.spr + side * side, 9);
    // The files would be 804 and 40800 bytes long.
    EXPECT_EQ(save_CEL(&t, "/dev/full"), 0);
  }
}

TEST_F(CelTest, ASpriteSavesOverTheFileItCameFrom) {
  write_bytes(path("same.cel"), cel_file(3, 2, 0x11));
  SPRITE s;
  ASSERT_EQ(load_CEL(&s, path("same.cel").c_str()), 1);
  s.spr[0] = 0x99;
  ASSERT_EQ(save_CEL(&s, path("same.cel").c_str()), 1);
  const Bytes f = read_bytes(path("same.cel"));
  // 800 bytes before the pixels and 3 x 2 pixels: the save replaces the old file and does not add
  // to it.
  ASSERT_EQ(f.size(), 806u);
  EXPECT_EQ(Bytes(f.begin() + 800, f.end()), (Bytes{0x99, 0x11, 0x11, 0x11, 0x11, 0x11}));
}

}  // namespace
