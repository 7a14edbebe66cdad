// Sprite-set files: the layout written byte for byte, round trips, and what
// loading does with damaged, hostile and oversized files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "rasterlib/rasterlib.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using rasterlib::SPRITE;
using testsupport::Bytes;
namespace far_heap = rasterlib::far_heap;

const Bytes kSignature = {0x53, 0x41, 0x56, 0x45, 0x74, 0x68, 0x65, 0x42, 0x35, 0x32, 0x73, 0x00};

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Pixel j of sprite i is A0h + 16 i + j (mod 256), so every byte tells where it came from.
std::uint8_t pixel(std::size_t i, std::size_t j) {
  return static_cast<std::uint8_t>(0xA0 + 16 * i + j);
}

using Size = std::pair<std::uint8_t, std::uint8_t>;  // width, height

// A 0 x 0 sprite is left empty (no block), as an unused slot of a set would be.
void fill(SPRITE* sprites, const std::vector<Size>& sizes) {
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    auto [w, h] = sizes[i];
    if (w == 0 && h == 0) continue;
    ASSERT_EQ(sprites[i].allocate(w, h), 1);
    for (std::size_t j = 0; j < std::size_t{w} * h; ++j) sprites[i].spr[j] = pixel(i, j);
  }
}

void expect_holds(const SPRITE& s, std::size_t i, Size size) {
  ASSERT_EQ(s.WxH, size.first << 8 | size.second) << "sprite " << i;
  ASSERT_NE(s.spr, nullptr) << "sprite " << i;
  for (std::size_t j = 0; j < std::size_t{size.first} * size.second; ++j) {
    ASSERT_EQ(s.spr[j], pixel(i, j)) << "sprite " << i << " pixel " << j;
  }
}

void expect_empty(const SPRITE& s, std::size_t i) {
  EXPECT_EQ(s.spr, nullptr) << "sprite " << i;
  EXPECT_EQ(s.WxH, 0) << "sprite " << i;
}

std::size_t block_bytes(const std::vector<Size>& sizes) {
  std::size_t n = 0;
  for (auto [w, h] : sizes) n += std::size_t{w} * h + 1;
  return n;
}

// Lifts the heap limit however the test ends.
struct HeapLimit {
  explicit HeapLimit(std::size_t bytes) { far_heap::set_limit(bytes); }
  ~HeapLimit() { far_heap::remove_limit(); }
};

// A 3 x 2 sprite and then a 1 x 1 sprite: 25 bytes.
const std::vector<Size> kExampleSizes = {{3, 2}, {1, 1}};
const Bytes kExample =
    cat(kSignature, {0x02, 0x00, 0x02, 0x03, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0x01, 0x01, 0xB0});

TEST(SaveRsd, WritesTheLayoutByteForByte) {
  struct Case {
    const char* what;
    std::vector<Size> sizes;
    std::int16_t count;
    Bytes file;
  };
  const Case cases[] = {
      {"no sprites", {}, 0, cat(kSignature, {0x00, 0x00})},
      {"one 2x3 sprite",
       {{2, 3}},
       1,
       cat(kSignature, {0x01, 0x00, 0x03, 0x02, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5})},
      {"3x2 then 1x1", kExampleSizes, 2, kExample},
      {"no pixels for width or height 0",
       {{0, 5}, {0, 0}, {2, 1}},
       3,
       cat(kSignature, {0x03, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x02, 0xC0, 0xC1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    SPRITE sprites[3];
    fill(sprites, c.sizes);
    const std::string name = (dir / "set.rsd");
    EXPECT_EQ(rasterlib::save_RSD(sprites, c.count, name.c_str()), 1);
    EXPECT_EQ(testsupport::read_bytes(name), c.file);
  }
  EXPECT_EQ(kExample.size(), 25u);
}

TEST(RsdRoundTrip, GivesBackEverySizeAndPixel) {
  const std::vector<Size> sizes = {{0, 0}, {0, 7},   {9, 0},   {1, 1},   {2, 3},
                                   {3, 2}, {255, 1}, {1, 255}, {17, 13}, {255, 255}};
  constexpr std::size_t kN = 10;
  ASSERT_EQ(sizes.size(), kN);
  testsupport::TempDir dir;
  const std::string name = (dir / "many.rsd");
  SPRITE out[kN];
  fill(out, sizes);
  ASSERT_EQ(rasterlib::save_RSD(out, kN, name.c_str()), 1);

  SPRITE in[kN];
  const std::size_t before = far_heap::bytes_in_use();
  ASSERT_EQ(rasterlib::load_RSD(in, name.c_str()), static_cast<std::int16_t>(kN));
  for (std::size_t i = 0; i < kN; ++i) expect_holds(in[i], i, sizes[i]);
  // One block of width x height + 1 bytes each, even for an empty size.
  EXPECT_EQ(far_heap::bytes_in_use() - before, block_bytes(sizes));
}

TEST(LoadRsd, RefusesAnySignatureButTheExactOne) {
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t byte;
    std::int16_t result;
  };
  const Case cases[] = {
      {"unchanged", 0, 0x53, 2},
      {"twelfth byte not zero", 11, 0x21, 0},
      {"first letter lower case", 0, 's', 0},
      {"lower-case letter made upper case", 4, 'T', 0},
      {"last letter upper case", 10, 'S', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    Bytes file = kExample;
    file[c.at] = c.byte;
    const std::string name = (dir / "sig.rsd");
    testsupport::write_bytes(name, file);
    SPRITE in[2];
    const std::size_t before = far_heap::bytes_in_use();
    EXPECT_EQ(rasterlib::load_RSD(in, name.c_str()), c.result);
    if (c.result == 0) {
      expect_empty(in[0], 0);
      expect_empty(in[1], 1);
      EXPECT_EQ(far_heap::bytes_in_use(), before);
    }
  }
}

TEST(LoadRsd, CountOfZeroOrLessLoadsNothingAndIsReturned) {
  struct Case {
    Bytes count;
    std::int16_t result;
  };
  const Case cases[] = {{{0x00, 0x00}, 0}, {{0xFF, 0xFF}, -1}, {{0x00, 0x80}, -32768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    testsupport::TempDir dir;
    const std::string name = (dir / "none.rsd");
    // Records follow that would load if the count were read as unsigned.
    testsupport::write_bytes(name, cat(cat(kSignature, c.count), {0x01, 0x01, 0x07}));
    SPRITE in[1];
    EXPECT_EQ(rasterlib::load_RSD(in, name.c_str()), c.result);
    expect_empty(in[0], 0);
  }
}

TEST(LoadRsd, RefusedAllocationStopsWithEarlierSpritesLoaded) {
  testsupport::TempDir dir;
  const std::string name = (dir / "three.rsd");
  const std::vector<Size> sizes = {{2, 2}, {40, 30}, {3, 1}};
  {
    SPRITE out[3];
    fill(out, sizes);
    ASSERT_EQ(rasterlib::save_RSD(out, 3, name.c_str()), 1);
  }
  SPRITE in[3];
  {
    // Room for the first block (5 bytes) and not for the second (1,201).
    HeapLimit limit(far_heap::bytes_in_use() + 5 + 100);
    EXPECT_EQ(rasterlib::load_RSD(in, name.c_str()), 0);
  }
  expect_holds(in[0], 0, sizes[0]);
  EXPECT_EQ(in[1].WxH, 40 << 8 | 30);
  EXPECT_EQ(in[1].spr, nullptr);
  EXPECT_EQ(in[1].get_width(), 40);
  EXPECT_EQ(in[1].get_height(), 30);
  expect_empty(in[2], 2);
}

TEST(LoadRsd, NeverWritesPastTheArray) {
  testsupport::TempDir dir;
  const std::string name = (dir / "three.rsd");
  const std::vector<Size> sizes = {{2, 2}, {1, 3}, {3, 1}};
  {
    SPRITE out[3];
    fill(out, sizes);
    ASSERT_EQ(rasterlib::save_RSD(out, 3, name.c_str()), 1);
  }
  struct Case {
    std::int16_t capacity;
    std::int16_t result;
  };
  for (const Case c : {Case{3, 3}, Case{2, 0}, Case{0, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.capacity);
    SPRITE in[3];
    const std::size_t before = far_heap::bytes_in_use();
    EXPECT_EQ(rasterlib::load_RSD(in, c.capacity, name.c_str()), c.result);
    if (c.result == 0) {
      for (std::size_t i = 0; i < 3; ++i) expect_empty(in[i], i);
      EXPECT_EQ(far_heap::bytes_in_use(), before);
    }
  }
  // The array form takes its length from the array.
  SPRITE two[2];
  EXPECT_EQ(rasterlib::load_RSD(two, name.c_str()), 0);
  expect_empty(two[0], 0);
  expect_empty(two[1], 1);
}

TEST(LoadRsd, FileEndingEarlyGivesZeroAndReleasesTheCutSprite) {
  struct Case {
    std::size_t length;
    std::size_t complete;  // sprites whose record lies wholly inside
    std::int16_t result;
  };
  const Case cases[] = {
      {0, 0, 0},  {6, 0, 0},  {11, 0, 0}, {12, 0, 0}, {13, 0, 0},  // signature, count
      {14, 0, 0}, {15, 0, 0},                                      // first size word
      {16, 0, 0}, {19, 0, 0}, {21, 0, 0},                          // first pixels
      {22, 1, 0}, {23, 1, 0}, {24, 1, 0},                          // second record
      {25, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    testsupport::TempDir dir;
    const std::string name = (dir / "cut.rsd");
    testsupport::write_bytes(name, Bytes(kExample.begin(), kExample.begin() + c.length));
    SPRITE in[2];
    const std::size_t before = far_heap::bytes_in_use();
    EXPECT_EQ(rasterlib::load_RSD(in, name.c_str()), c.result);
    for (std::size_t i = 0; i < 2; ++i) {
      if (i < c.complete) {
        expect_holds(in[i], i, kExampleSizes[i]);
      } else {
        expect_empty(in[i], i);
      }
    }
    EXPECT_EQ(far_heap::bytes_in_use() - before,
              block_bytes({kExampleSizes.begin(), kExampleSizes.begin() + c.complete}));
  }
}

TEST(LoadRsd, MissingFileGivesZero) {
  testsupport::TempDir dir;
  SPRITE in[1];
  EXPECT_EQ(rasterlib::load_RSD(in, (dir / "absent.rsd").c_str()), 0);
  expect_empty(in[0], 0);
}

TEST(SaveRsd, SizeWithoutBlockIsRefusedBeforeTheFileIsOpened) {
  // As a refused allocate leaves a sprite: 4 x 4, and 0 x 4, whose record
  // would carry no pixels but whose allocate failed all the same.
  for (const std::uint16_t size : {std::uint16_t{4 << 8 | 4}, std::uint16_t{0 << 8 | 4}}) {
    SCOPED_TRACE(size);
    testsupport::TempDir dir;
    SPRITE sprites[2];
    fill(sprites, {{2, 2}});
    sprites[1].WxH = size;

    const std::string kept = (dir / "kept.rsd");
    testsupport::write_bytes(kept, {'k', 'e', 'e', 'p'});
    EXPECT_EQ(rasterlib::save_RSD(sprites, 2, kept.c_str()), 0);
    EXPECT_EQ(testsupport::read_bytes(kept), (Bytes{'k', 'e', 'e', 'p'}));

    const std::string fresh = (dir / "fresh.rsd");
    EXPECT_EQ(rasterlib::save_RSD(sprites, 2, fresh.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(fresh));

    // Beyond the count the array is not looked at.
    EXPECT_EQ(rasterlib::save_RSD(sprites, 1, fresh.c_str()), 1);
  }
}

// A negative count fits the count field, but no caller means a set of -3
// sprites: it is refused as a failure, not written and reported as done.
TEST(SaveRsd, NegativeCountIsRefusedBeforeTheFileIsOpened) {
  for (const std::int16_t count : {std::int16_t{-1}, std::int16_t{-3}, std::int16_t{-32768}}) {
    SCOPED_TRACE(count);
    testsupport::TempDir dir;
    SPRITE sprites[1];
    const std::string kept = (dir / "kept.rsd");
    testsupport::write_bytes(kept, {'k', 'e', 'e', 'p'});
    EXPECT_EQ(rasterlib::save_RSD(sprites, count, kept.c_str()), 0);
    EXPECT_EQ(rasterlib::last_file_error().kind, rasterlib::FileErrorKind::kBadCount);
    EXPECT_NE(rasterlib::last_file_error().message.find(std::to_string(count)), std::string::npos)
        << rasterlib::last_file_error().message;
    EXPECT_EQ(testsupport::read_bytes(kept), (Bytes{'k', 'e', 'e', 'p'}));

    const std::string fresh = (dir / "fresh.rsd");
    EXPECT_EQ(rasterlib::save_RSD(nullptr, count, fresh.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(fresh));
  }
}

TEST(SaveRsd, FailedWriteOrOpenGivesZero) {
  testsupport::TempDir dir;
  SPRITE sprites[1];
  EXPECT_EQ(rasterlib::save_RSD(sprites, 0, (dir / "no/such/dir.rsd").c_str()), 0);

  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no "
                 << "/dev/full";
  // A small set fails as the stream is flushed on closing, a large one already
  // in its pixel write.
  for (Size size : {Size{2, 3}, Size{255, 255}}) {
    SPRITE one[1];
    fill(one, {size});
    EXPECT_EQ(rasterlib::save_RSD(one, 1, "/dev/full"), 0) << int{size.first};
  }
}

}  // namespace
