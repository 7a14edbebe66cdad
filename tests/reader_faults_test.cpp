// The readers, and the tools that read, on damaged files: every prefix of a
// good file, sizes at and beyond each limit, and RSD counts at the ends of
// their range. The fuzz checks serve as the oracle, so each case is held to
// the whole contract: result, sprite and heap state, bytes outside buffers,
// and what a tool leaves of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/cel.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/scratch.h"
#include "fuzz/checks/seeds.h"
#include "rasterlib/rasterlib.h"
#include "support/cel_bytes.h"

namespace {

using fuzzcheck::Bytes;

Bytes seed(const std::string& target, const std::string& name) {
  for (const fuzzcheck::Seed& s : fuzzcheck::seed_files()) {
    if (s.target == target && s.name == name) return s.bytes;
  }
  ADD_FAILURE() << "no seed " << target << "/" << name;
  return {};
}

TEST(ReaderFaults, EveryPrefixOfAGoodFileKeepsTheContract) {
  struct Case {
    fuzzcheck::Check check;
    const char* target;
    const char* file;
  };
  const Case cases[] = {
      {fuzzcheck::load_cel, "load_cel", "5x3.cel"},
      {fuzzcheck::load_rsd, "load_rsd", "mixed.rsd"},
      {fuzzcheck::load_rsd, "load_rsd", "zero-sides.rsd"},
      {fuzzcheck::pcx, "pcx", "bands.pcx"},
      {fuzzcheck::load_pal, "load_pal", "varied.pal"},
      {fuzzcheck::greyout, "greyout", "7x5.cel"},
      {fuzzcheck::tiltsmall, "tiltsmall", "32x32.cel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + "/" + c.file);
    const Bytes whole = seed(c.target, c.file);
    for (std::size_t length = 0; length <= whole.size(); ++length) {
      const std::string failed = c.check({whole.data(), length});
      ASSERT_EQ(failed, "") << "cut to " << length << " of " << whole.size() << " bytes";
    }
  }
}

// A CEL of the given header size holding `pixels` pixel bytes.
Bytes cel_header(unsigned width, unsigned height, std::size_t pixels) {
  return testsupport::cel_bytes_filled(static_cast<std::uint16_t>(width),
                                       static_cast<std::uint16_t>(height), pixels, 0x33);
}

TEST(ReaderFaults, CelSidesAtAndBeyondTheLimits) {
  // 255 is the largest side a sprite holds, 200 the most rows greyout shows;
  // each is tried whole and one beyond, and 65,535 with no pixels at all.
  struct Size {
    unsigned width, height;
  };
  const Size sizes[] = {{255, 1},   {1, 255},   {255, 255}, {256, 1},   {1, 256},      {256, 256},
                        {255, 200}, {255, 201}, {65535, 1}, {1, 65535}, {65535, 65535}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    const std::size_t pixels = std::size_t{s.width} * s.height;
    const Bytes file = cel_header(s.width, s.height, pixels <= 65536 ? pixels : 0);
    EXPECT_EQ(fuzzcheck::load_cel(file), "");
    EXPECT_EQ(fuzzcheck::greyout(file), "");
  }
}

// An RSD file: the signature, the count word and the records given.
Bytes rsd(std::uint16_t count, const Bytes& records = {}) {
  const char signature[] = "SAVEtheB52s";
  Bytes f(signature, signature + sizeof signature);
  f.push_back(static_cast<std::uint8_t>(count));
  f.push_back(static_cast<std::uint8_t>(count >> 8));
  f.insert(f.end(), records.begin(), records.end());
  return f;
}

TEST(ReaderFaults, RsdCountsAtTheEndsOfTheirRange) {
  const Bytes one_pixel = {1, 1, 0x42};  // a 1 x 1 sprite
  Bytes largest(2 + 255 * 255, 0x24);    // a 255 x 255 sprite: its size word,
  largest[0] = largest[1] = 0xFF;        // then its pixels
  const Bytes files[] = {
      rsd(0),      rsd(0, one_pixel),  rsd(0xFFFF, one_pixel), rsd(0x8000),
      rsd(0x7FFF), rsd(17, one_pixel), rsd(1, largest),        rsd(2, largest),
  };
  for (const Bytes& f : files) {
    SCOPED_TRACE(testing::Message() << "count word " << (f[12] | f[13] << 8));
    EXPECT_EQ(fuzzcheck::load_rsd(f), "");
  }
}

TEST(ReaderFaults, RsdOfTheLargestCountFillsAnArrayOfExactlyThatSize) {
  constexpr std::int16_t kMax = 32767;
  Bytes records;
  for (int i = 0; i < kMax; ++i) records.insert(records.end(), {0, 0});  // 0 x 0 each
  fuzzcheck::Scratch& dir = fuzzcheck::Scratch::fresh();
  const std::string whole = dir.put("whole.rsd", rsd(kMax, records));
  records.pop_back();
  const std::string cut = dir.put("cut.rsd", rsd(kMax, records));

  auto sprites = std::make_unique<rasterlib::SPRITE[]>(kMax);
  EXPECT_EQ(rasterlib::load_RSD(sprites.get(), kMax - 1, whole.c_str()), 0);
  EXPECT_EQ(sprites[0].spr, nullptr) << "a count beyond the array touched a sprite";
  EXPECT_EQ(rasterlib::load_RSD(sprites.get(), kMax, cut.c_str()), 0);
  EXPECT_EQ(sprites[kMax - 1].spr, nullptr);
  for (int i = 0; i < kMax; ++i) sprites[i].free();

  ASSERT_EQ(rasterlib::load_RSD(sprites.get(), kMax, whole.c_str()), kMax);
  EXPECT_TRUE(std::all_of(sprites.get(), sprites.get() + kMax, [](const rasterlib::SPRITE& s) {
    return s.WxH == 0 && s.spr != nullptr;
  }));
}

TEST(ReaderFaults, PcxFilesTooLongToReadInOneGoCutInsideTheirData) {
  // Six bytes a pixel (two empty runs and a run of one) make a file of some
  // 384 KB, read in more than one block; a few leading single pixels move
  // the runs through every phase against the block boundaries.
  const Bytes header = seed("pcx", "bands.pcx");
  for (std::size_t lead = 0; lead < 6; ++lead) {
    SCOPED_TRACE(testing::Message() << lead << " leading pixels");
    Bytes f(header.begin(), header.begin() + 128);
    for (std::size_t k = 0; k < 64000; ++k) {
      if (k < lead) {
        f.push_back(0x01);
      } else {
        f.insert(f.end(), {0xC0, 0x77, 0xC0, 0x78, 0xC1, static_cast<std::uint8_t>(k * 7 + 0x80)});
      }
    }
    f.push_back(0x0C);
    f.insert(f.end(), header.end() - 768, header.end());
    for (std::size_t length : {f.size(), std::size_t{262144 + 1}, std::size_t{300001} + lead}) {
      SCOPED_TRACE(length);
      EXPECT_EQ(fuzzcheck::pcx({f.data(), length}), "");
    }
  }
}

TEST(ReaderFaults, PaletteFilesLongerThan768Bytes) {
  Bytes f = seed("load_pal", "varied.pal");
  for (std::size_t extra : {1, 232}) {
    SCOPED_TRACE(extra);
    Bytes longer = f;
    longer.resize(f.size() + extra, 0x7E);
    EXPECT_EQ(fuzzcheck::load_pal(longer), "");
  }
}

}  // namespace
