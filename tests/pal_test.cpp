// Bare palette files: round trip, short and long files, failed opens and writes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "pc/machine.h"
#include "rasterlib/rasterlib.h"
#include "support/files.h"
#include "support/guarded_buffer.h"
#include "support/temp_dir.h"

namespace {

using testsupport::Bytes;

// Saves and loads palettes through real files in temporary directories and compares whole buffers.
// The bytes come from pattern, which wraps modulo 256 and, as 7 is odd, repeats only after 256
// entries, so shifted data shows. Loads go into a guarded buffer filled with 0xEE, which reveals
// both a write past the 768 bytes and a refused load that still touched its destination.
Bytes pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return b;
}

TEST(Pal, SaveThenLoadGivesBackThe768Bytes) {
  pc::machine().reset();
  // This is a copy, as auto drops any reference, so the comparison at the end can show that
  // neither call altered the card's palette.
  const auto dac = pc::machine().vga().dac();
  testsupport::TempDir dir;
  const std::string name = (dir / "colours.pal");
  const Bytes saved = pattern(768, 3);  // levels beyond 63 too: nothing is converted
  ASSERT_EQ(rasterlib::save_PAL(saved.data(), name.c_str()), 1);
  EXPECT_EQ(testsupport::read_bytes(name), saved);

  testsupport::GuardedBuffer loaded(768, 0xEE);
  ASSERT_EQ(rasterlib::load_PAL(loaded.data(), name.c_str()), 1);
  EXPECT_EQ(loaded.contents(), saved);
  EXPECT_TRUE(loaded.guards_intact());
  EXPECT_EQ(pc::machine().vga().dac(), dac);
}

TEST(Pal, LoadTakesTheFirst768BytesAndRefusesFewer) {
  struct Case {
    std::size_t length;
    std::int16_t result;
  };
  // The limit is tried from both sides: 767 bytes are refused and 768 accepted, while a file of
  // 1,000 has its last 232 ignored.
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{767, 0}, Case{768, 1}, Case{1000, 1}}) {
    SCOPED_TRACE(c.length);
    testsupport::TempDir dir;
    const std::string name = (dir / "file.pal");
    const Bytes file = pattern(c.length, 11);
    testsupport::write_bytes(name, file);
    testsupport::GuardedBuffer palette(768, 0xEE);
    EXPECT_EQ(rasterlib::load_PAL(palette.data(), name.c_str()), c.result);
    // A refused file must leave the whole buffer at its fill value, so a partial read of 767 bytes
    // may not show through.
    const Bytes expected = c.result ? Bytes(file.begin(), file.begin() + 768) : Bytes(768, 0xEE);
    EXPECT_EQ(palette.contents(), expected);
    EXPECT_TRUE(palette.guards_intact());
  }
}

TEST(Pal, FailuresGiveZero) {
  testsupport::TempDir dir;
  const Bytes saved = pattern(768, 5);
  testsupport::GuardedBuffer palette(768, 0xEE);
  EXPECT_EQ(rasterlib::load_PAL(palette.data(), (dir / "absent.pal").c_str()), 0);
  EXPECT_EQ(palette.contents(), Bytes(768, 0xEE));
  EXPECT_EQ(rasterlib::save_PAL(saved.data(), (dir / "no/such/dir.pal").c_str()), 0);

  // On Linux this device opens normally but fails writes for lack of space, so the case reaches
  // the write error, not the open error tested above. Systems without it skip the rest.
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no "
                 << "/dev/full";
  EXPECT_EQ(rasterlib::save_PAL(saved.data(), "/dev/full"), 0);
}

}  // namespace
