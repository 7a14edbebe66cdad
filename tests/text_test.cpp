// Text on the graphics screen: the 8 x 8 font, the video BIOS's cursor,
// teletype and write-character services in mode 13h, and rasterlib's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "pc/font8x8.h"
#include "pc/machine.h"
#include "rasterlib/rasterlib.h"
#include "support/guarded_buffer.h"

namespace {

using testsupport::GuardedBuffer;

// The glyph of c as it should appear with its top-left pixel at (x, y) in
// colour ink over background (-1: left as it was).
::testing::AssertionResult shows_glyph(const std::uint8_t* fb, int x, int y, std::uint8_t c,
                                       int ink, int background) {
  // Bit 7 of a font byte is the leftmost pixel. A row byte of 0x18 shifted left by 3 is 0xC0,
  // which has 0x80 set, so pixel 3 is ink; shifted by 2 it is 0x60, so pixel 2 is background.
  for (int r = 0; r < 8; ++r) {
    for (int i = 0; i < 8; ++i) {
      const bool set = (pc::kFont8x8[c * 8 + r] << i) & 0x80;
      const int want = set ? ink : background;
      // Both ink and background may be negative to leave those pixels unchecked.
      if (want < 0) continue;
      const int got = fb[(y + r) * 320 + x + i];
      if (got != want) {
        return ::testing::AssertionFailure() << "character " << int{c} << " pixel (" << x + i
                                             << ", " << y + r << ") is " << got << ", not " << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(FontTest, EveryCharacterButTheBlanksHasItsOwnGlyph) {
  std::set<std::vector<std::uint8_t>> seen;
  for (int c = 0; c < 256; ++c) {
    std::vector<std::uint8_t> glyph(pc::kFont8x8.begin() + c * 8, pc::kFont8x8.begin() + c * 8 + 8);
    const bool blank = glyph == std::vector<std::uint8_t>(8, 0);
    // The comparison runs both ways: these three codes must be blank, and no other code may be.
    EXPECT_EQ(blank, c == 0x00 || c == 0x20 || c == 0xFF) << "character " << c;
    if (!blank) {
      // insert reports false in second when an equal glyph is already in the set. Blanks are left
      // out because they do repeat.
      EXPECT_TRUE(seen.insert(glyph).second) << "character " << c << " repeats another";
    }
  }
}

class BiosTextTest : public ::testing::Test {
 protected:
  // The machine is shared by all tests in the program, so each one resets it, then sets the
  // graphics mode, which also puts the cursor home.
  void SetUp() override {
    pc::machine().reset();
    rasterlib::on();
  }
  pc::Registers int10(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                      std::uint16_t dx = 0) {
    // The service works on this local copy, so the registers it returns, such as the cursor in DX,
    // come back to the caller through the result.
    pc::Registers r{ax, bx, cx, dx};
    pc::machine().int10(r);
    return r;
  }
  void teletype(const std::string& s, std::uint8_t colour) {
    // The character goes through uint8_t first: where char is signed, a code of 0x80 or more would
    // be sign-extended and overwrite the 0x0E service number in the high byte.
    for (char c : s)
      int10(static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c)), colour);
  }
  std::uint8_t* screen() { return pc::machine().screen(); }
};

TEST_F(BiosTextTest, TeletypeWritesAtTheCursorAndMovesItOn) {
  // A value that is neither the ink nor the background, so that drawn background pixels can be
  // told from untouched ones.
  std::fill(screen(), screen() + 64000, 9);
  // "Hi" takes columns 0 and 1, the carriage return and line feed lead to row 1, column 0, and
  // code 1 is drawn there as a glyph. That leaves the cursor at row 1, column 1.
  teletype("Hi\r\n\x01", 14);
  EXPECT_TRUE(shows_glyph(screen(), 0, 0, 'H', 14, 0));
  EXPECT_TRUE(shows_glyph(screen(), 8, 0, 'i', 14, 0));
  EXPECT_TRUE(shows_glyph(screen(), 0, 8, 0x01, 14, 0));
  EXPECT_EQ(screen()[16], 9);  // past the last character: untouched
  pc::Registers r = int10(0x0300);
  EXPECT_EQ(r.dh(), 1);
  EXPECT_EQ(r.dl(), 1);

  // Backspace takes the column from 1 to 0, and the bell must not move it.
  teletype("\b\a", 1);
  EXPECT_EQ(int10(0x0300).dl(), 0);
  // Past the last column to the next row.
  int10(0x0200, 0, 0, 0x0227);  // row 2, column 39
  // Column 39 of row 2 starts at pixel (39 * 8, 2 * 8) = (312, 16). The next character wraps to
  // column 0 of row 3, at y = 24.
  teletype("xy", 3);
  EXPECT_TRUE(shows_glyph(screen(), 312, 16, 'x', 3, 0));
  EXPECT_TRUE(shows_glyph(screen(), 0, 24, 'y', 3, 0));
}

TEST_F(BiosTextTest, TheLastRowScrollsTheScreenUp) {
  int10(0x0200, 0, 0, 0x0100);
  teletype("A", 5);
  int10(0x0200, 0, 0, 0x1800);  // row 24
  // B is drawn at y = 24 * 8 = 192. The line feed has no row below to go to, so everything moves
  // up by 8 pixels: B to 184, and A from 8 to 0.
  teletype("B\n", 6);
  EXPECT_TRUE(shows_glyph(screen(), 0, 0, 'A', 5, 0));  // moved up from row 1
  EXPECT_TRUE(shows_glyph(screen(), 0, 184, 'B', 6, 0));
  // The text row freed at the bottom, pixel rows 192 to 199, must be cleared to 0.
  for (int i = 192 * 320; i < 64000; ++i) ASSERT_EQ(screen()[i], 0) << i;
  EXPECT_EQ(int10(0x0300).dh(), 24);
}

TEST_F(BiosTextTest, WriteCharacterRepeatsWithoutMovingTheCursor) {
  int10(0x0200, 0, 0, 0x0526);  // row 5, column 38
  // Three copies from column 38 fill columns 38 and 39 and run on into column 0 of row 6, at y =
  // 48.
  int10(0x0900 | '*', 0x0007, 3);
  EXPECT_TRUE(shows_glyph(screen(), 304, 40, '*', 7, 0));
  EXPECT_TRUE(shows_glyph(screen(), 312, 40, '*', 7, 0));
  EXPECT_TRUE(shows_glyph(screen(), 0, 48, '*', 7, 0));
  // Lands on the first asterisk, since the cursor has not moved.
  int10(0x0A00 | 'z', 0x0004, 1);
  EXPECT_TRUE(shows_glyph(screen(), 304, 40, 'z', 4, 0));
  EXPECT_EQ(int10(0x0300).dx, 0x0526);
  rasterlib::on();  // a mode set puts the cursor home
  EXPECT_EQ(int10(0x0300).dx, 0);
}

TEST_F(BiosTextTest, TheFontIsHandedOutInTwoHalves) {
  // BH picks the half: 3 for characters 0 to 127, 4 for the rest, which start 128 * 8 = 1024 bytes
  // further on. CX is the glyph height and DL the number of the last text row.
  pc::Registers r = int10(0x1130, 0x0300);
  EXPECT_EQ(r.es_bp, pc::kFont8x8.data());
  EXPECT_EQ(r.cx, 8);
  EXPECT_EQ(r.dl(), 24);
  EXPECT_EQ(int10(0x1130, 0x0400).es_bp, pc::kFont8x8.data() + 1024);
}

TEST(RasterlibText, DrawsOnlyTheSetPixelsAnywhereAndClips) {
  // Filled with 7 so that unset glyph pixels can be seen to keep what was there, unlike the BIOS
  // services, which paint them 0.
  GuardedBuffer fb(64000, 7);
  rasterlib::text(5, 3, 200, "A\xDB", fb.data());
  EXPECT_TRUE(shows_glyph(fb.data(), 5, 3, 'A', 200, 7));
  EXPECT_TRUE(shows_glyph(fb.data(), 13, 3, 0xDB, 200, 7));
  EXPECT_EQ(fb.data()[2 * 320 + 5], 7);

  // Off every edge: only what falls inside is drawn.
  const struct {
    // The first four positions leave part of the glyph on the screen; the last three lie just
    // outside the left, right and bottom edges, so nothing may be drawn.
    int x, y;
  } corners[] = {{-4, -3}, {316, -5}, {-6, 196}, {317, 197}, {-8, 50}, {320, 50}, {50, 200}};
  for (auto c : corners) {
    GuardedBuffer g(64000, 7);
    rasterlib::text(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 1, "\xDB",
                    g.data());
    EXPECT_TRUE(g.guards_intact()) << c.x << ", " << c.y;
    int inside = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool in_glyph = x >= c.x && x < c.x + 8 && y >= c.y && y < c.y + 8;
        EXPECT_EQ(g.data()[y * 320 + x], in_glyph ? 1 : 7) << x << ", " << y;
        inside += in_glyph;
      }
    // The overlap of glyph and screen, worked out apart from the pixel loop: at (-4, -3) it is 4
    // columns by 5 rows, so 20 pixels; at (-8, 50) it is 0 columns.
    const int cols = std::max(0, std::min(c.x + 8, 320) - std::max(c.x, 0));
    const int rows = std::max(0, std::min(c.y + 8, 200) - std::max(c.y, 0));
    EXPECT_EQ(inside, cols * rows);
  }

  // A long string stops at the right edge.
  GuardedBuffer wide(64000, 0);
  // Only 20 columns remain from x = 300. Index 319 is the last pixel of the first row and 320 the
  // first of the second, so a 0 there shows that the text did not wrap.
  rasterlib::text(300, 0, 3, std::string(100, '\xDB').c_str(), wide.data());
  EXPECT_TRUE(wide.guards_intact());
  EXPECT_EQ(wide.data()[319], 3);
  EXPECT_EQ(wide.data()[320], 0);
}

TEST(RasterlibWaitRetrace, ReturnsAtTheStartOfTheNextRetrace) {
  pc::machine().reset();
  pc::VirtualBeam& beam = pc::machine().vga().beam();
  // Starting at the very beginning of a retrace is the harder case: the routine must let that one
  // pass and wait for the next, so the count rises by one from either start.
  for (bool in_retrace : {false, true}) {
    if (in_retrace) {
      beam.place_at_retrace_start();
    } else {
      beam.place_in_display();
    }
    const std::uint64_t before = beam.retraces_begun();
    rasterlib::wait_retrace();
    EXPECT_EQ(beam.retraces_begun(), before + 1) << in_retrace;
    // The read that saw it was the retrace's first step.
    EXPECT_EQ(beam.position(), pc::VirtualBeam::kFirstRetraceStep + 1);
  }
}

}  // namespace
