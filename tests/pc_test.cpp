// The emulated PC on its own: the card's ports, the retrace bit, the video
// BIOS services and power-on reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "pc/machine.h"
#include "support/port_log.h"

namespace {

using Dac = std::array<std::uint8_t, pc::kDacBytes>;

// Drives an emulated machine through its ports and its int 10h entry, then compares the card's
// palette, memory, beam and processor state with values worked out here. The fixture gives each
// test its own machine, so nothing set in one carries into the next. Several tests first load a
// known palette pattern, act, and compare all 768 bytes, which also exposes registers that should
// have stayed untouched. The reference palette is read whole from a data file; if that cannot be
// opened the vector is empty, and the size assertion in the mode test stops there.
std::vector<std::uint8_t> reference_palette() {
  std::ifstream in(RASTERKIT_TEST_DATA "/vga-mode13h-default.pal", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PcTest : public ::testing::Test {
 protected:
  pc::VgaHardware& vga() { return m.vga(); }

  // Registers left out are zero. The register block is local, so anything the service returns in
  // it is dropped and tests look at the card or the table instead.
  void int10(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0,
             std::uint8_t* table = nullptr) {
    pc::Registers regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    regs.es_dx = table;
    m.int10(regs);
  }

  // Fills the DAC through its ports with levels that differ per register and
  // per component.
  Dac load_pattern() {
    Dac d;
    // The mask keeps each level within the six bits the DAC stores, so the returned array equals
    // what the card holds. As 29 is odd, 64 bytes in a row all differ: 7, 36, 1 and so on.
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>((i * 29 + 7) & 63);
    // Selecting register 0 also starts a new triple, so the pattern lands correctly whatever a
    // test wrote before.
    vga().out(pc::kPortDacWriteIndex, 0);
    vga().out_string(pc::kPortDacData, d.data(), d.size());
    return d;
  }

  pc::Machine m;
};

TEST_F(PcTest, DacWritesTriplesFromTheSelectedRegisterOnAndWrapsAfter255) {
  Dac expected{};
  vga().out(pc::kPortDacWriteIndex, 254);
  // Nine values make three full triples, enough to pass the last register and go on at the first.
  for (std::uint8_t v = 1; v <= 9; ++v) vga().out(pc::kPortDacData, v);
  // Registers 254, 255 and then 0 took the triples; the index moved on to 1.
  const std::uint8_t regs[] = {254, 255, 0};
  for (int t = 0; t < 3; ++t) {
    for (int c = 0; c < 3; ++c)
      expected[regs[t] * 3 + c] = static_cast<std::uint8_t>(t * 3 + c + 1);
  }
  EXPECT_EQ(vga().dac(), expected);
  EXPECT_EQ(vga().in(pc::kPortDacWriteIndex), 1);

  // Selecting a register again starts a new triple, even mid-way.
  vga().out(pc::kPortDacWriteIndex, 5);
  // This lone red level is abandoned. If the triple were not restarted, register 5 would end as
  // 40, 20, 21 and the 22 would spill into register 6.
  vga().out(pc::kPortDacData, 40);
  vga().out(pc::kPortDacWriteIndex, 5);
  for (std::uint8_t v : {20, 21, 22}) vga().out(pc::kPortDacData, v);
  expected[15] = 20, expected[16] = 21, expected[17] = 22;
  EXPECT_EQ(vga().dac(), expected);
}

TEST_F(PcTest, DacKeepsTheLowSixBitsOfEveryByteValue) {
  std::vector<std::uint8_t> bytes(pc::kDacBytes);
  // The products wrap modulo 256 and 7 is odd, so the 768 bytes go through every byte value three
  // times. Byte 10, for instance, is 70 and must be stored as 6.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  vga().out(pc::kPortDacWriteIndex, 0);
  vga().out_string(pc::kPortDacData, bytes.data(), bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(vga().dac()[i], bytes[i] & 0x3F) << "byte " << i;
  }
}

TEST_F(PcTest, DacReadsTriplesFromTheReadIndexOnAndWraps) {
  const Dac d = load_pattern();
  // The write index gets a value of its own, so that the last check can tell it from the read
  // index, which ends elsewhere.
  vga().out(pc::kPortDacWriteIndex, 9);
  // A read left mid-triple does not carry over to the next selection.
  vga().out(pc::kPortDacReadIndex, 7);
  vga().in(pc::kPortDacData);
  vga().out(pc::kPortDacReadIndex, 255);
  std::uint8_t got[6];
  for (std::uint8_t& b : got) b = vga().in(pc::kPortDacData);
  // Register 255 occupies bytes 765 to 767; the next three reads come from register 0.
  const std::uint8_t want[6] = {d[765], d[766], d[767], d[0], d[1], d[2]};
  EXPECT_TRUE(std::equal(got, got + 6, want));
  // Reading leaves the registers and the write index alone.
  EXPECT_EQ(vga().dac(), d);
  EXPECT_EQ(vga().in(pc::kPortDacWriteIndex), 9);
}

TEST_F(PcTest, StatusBitFollowsTheBeamOneStepPerRead) {
  constexpr std::uint32_t frame = pc::VirtualBeam::kStepsPerFrame;
  // Two whole frames are read, so the wrap from the last step back to the first is covered as
  // well.
  for (std::uint32_t i = 0; i < 2 * frame; ++i) {
    // Read i reports step i and then moves on, so the retrace is the tail of each frame and the
    // first read after power-on falls in the display.
    bool retrace = i % frame >= pc::VirtualBeam::kFirstRetraceStep;
    ASSERT_EQ(vga().in(pc::kPortInputStatus1), retrace ? pc::kStatusVerticalRetrace : 0)
        << "read " << i;
  }
  EXPECT_EQ(vga().beam().retraces_begun(), 2u);

  vga().beam().place_at_retrace_start();
  EXPECT_EQ(vga().in(pc::kPortInputStatus1), pc::kStatusVerticalRetrace);
  vga().beam().place_in_display();
  EXPECT_EQ(vga().in(pc::kPortInputStatus1), 0);
}

TEST_F(PcTest, StatusBitComesFromAPluggedInClock) {
  struct AlwaysRetrace final : pc::RetraceClock {
    bool sample_retrace() override { return true; }
  } clock;
  vga().set_retrace_clock(&clock);
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(vga().in(pc::kPortInputStatus1), pc::kStatusVerticalRetrace);
  // While a clock is plugged in it answers instead of the beam, and the 20 reads must not have
  // advanced the beam.
  EXPECT_EQ(vga().beam().position(), 0u);
  // A null clock hands the bit back to the beam, which still stands at step 0. This comes before
  // the local clock goes out of scope.
  vga().set_retrace_clock(nullptr);
  EXPECT_EQ(vga().in(pc::kPortInputStatus1), 0);
}

TEST_F(PcTest, ModeSetProgramsTheCardClearsMemoryUnlessBit7AndLoadsTheDefaultPalette) {
  const std::vector<std::uint8_t> reference = reference_palette();
  ASSERT_EQ(reference.size(), pc::kDacBytes);
  struct Case {
    std::uint8_t from, al, mode;
    bool loads, clears;
  };
  // Bit 7 of AL is a flag and not part of the mode, so 0x93 sets mode 0x13 and keeps memory. Going
  // to mode 0x03 loads the palette but leaves memory alone with or without the flag. Modes 0x12
  // and 0x00 are expected to change nothing.
  const Case cases[] = {
      {0x03, 0x13, 0x13, true, true},   {0x03, 0x93, 0x13, true, false},
      {0x13, 0x03, 0x03, true, false},  {0x13, 0x83, 0x03, true, false},
      {0x13, 0x13, 0x13, true, true},   {0x13, 0x12, 0x13, false, false},
      {0x03, 0x00, 0x03, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << int{c.from} << ", AL " << int{c.al});
    // The starting mode is set first because a mode set can replace the palette; the known memory
    // and palette contents have to go in after it.
    int10(pc::set_mode_ax(pc::kBiosModeKeepMemory | c.from));
    ASSERT_EQ(vga().mode(), c.from);
    // The fill runs from 1 to 251 and is never 0, so a cleared byte cannot pass for a kept one.
    std::uint8_t* mem = vga().display_memory();
    for (std::size_t i = 0; i < pc::kDisplayMemorySize; ++i)
      mem[i] = static_cast<std::uint8_t>(i % 251 + 1);
    const Dac before = load_pattern();

    int10(c.al);
    EXPECT_EQ(vga().mode(), c.mode);
    if (c.loads) {
      EXPECT_TRUE(std::equal(reference.begin(), reference.end(), vga().dac().begin()));
    } else {
      EXPECT_EQ(vga().dac(), before);
    }
    // Matching bytes are counted so that a failure gives one message instead of one for each byte
    // of display memory.
    std::size_t as_expected = 0;
    for (std::size_t i = 0; i < pc::kDisplayMemorySize; ++i) {
      as_expected += mem[i] == (c.clears ? 0 : i % 251 + 1);
    }
    EXPECT_EQ(as_expected, pc::kDisplayMemorySize);
  }
}

TEST_F(PcTest, SetOneRegisterGoesThroughTheDacPorts) {
  struct Case {
    std::uint16_t bx, dx, cx;
    std::uint8_t reg, r, g, b;
  };
  // Red is the high byte of DX, green the high byte of CX and blue its low byte: DX 0x0100 with CX
  // 0x0203 gives 1, 2, 3. The fields here run bx, dx, cx, while int10 takes cx before dx.
  const Case cases[] = {
      {0, 0x0100, 0x0203, 0, 1, 2, 3},
      {255, 0x3F00, 0x001F, 255, 63, 0, 31},
      {77, 0xFF00, 0x4041, 77, 63, 0, 1},  // six bits kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "register " << int{c.reg});
    Dac expected = load_pattern();
    // The log is attached after the pattern is loaded, or the port writes that load it would be
    // counted among the four expected.
    testsupport::PortLog log(m);
    int10(pc::kBiosSetDacRegister, c.bx, c.cx, c.dx);
    expected[c.reg * 3] = c.r, expected[c.reg * 3 + 1] = c.g, expected[c.reg * 3 + 2] = c.b;
    EXPECT_EQ(vga().dac(), expected);
    // Index, then red, green, blue: the card sees nothing else.
    ASSERT_EQ(log.accesses.size(), 4u);
    const std::uint16_t ports[] = {pc::kPortDacWriteIndex, pc::kPortDacData, pc::kPortDacData,
                                   pc::kPortDacData};
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(log.accesses[i].write);
      EXPECT_EQ(log.accesses[i].port, ports[i]);
    }
  }
}

TEST_F(PcTest, BlockSetAndReadCoverTheirRangeOnlyAndWrapPast255) {
  struct Case {
    std::uint16_t first, count;
  };
  // The third case runs past the end: registers 254 and 255, then 0 and 1.
  for (const Case c : {Case{0, 256}, Case{3, 5}, Case{254, 4}, Case{100, 1}}) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << ", count " << c.count);
    Dac expected = load_pattern();
    std::vector<std::uint8_t> table(3u * c.count);
    for (std::size_t i = 0; i < table.size(); ++i)
      table[i] = static_cast<std::uint8_t>(63 - i % 61);
    // The service gets a writable pointer, so a copy is kept to prove that setting the block
    // leaves the caller's table alone.
    const std::vector<std::uint8_t> table_copy = table;
    int10(pc::kBiosSetDacBlock, c.first, c.count, 0, table.data());
    for (std::size_t i = 0; i < table.size(); ++i)
      expected[(c.first * 3 + i) % pc::kDacBytes] = table[i];
    EXPECT_EQ(vga().dac(), expected);
    EXPECT_EQ(table, table_copy);

    // Read back the same range into a buffer with guard bytes either side.
    constexpr std::size_t guard = 8;
    // The guard value 0xEE is above 63, so no palette level read back can be mistaken for it.
    std::vector<std::uint8_t> out(table.size() + 2 * guard, 0xEE);
    int10(pc::kBiosReadDacBlock, c.first, c.count, 0, out.data() + guard);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), out.begin() + guard));
    EXPECT_EQ(std::count(out.begin(), out.begin() + guard, 0xEE), guard);
    EXPECT_EQ(std::count(out.end() - guard, out.end(), 0xEE), guard);
  }
}

TEST_F(PcTest, GreySumOverEveryLevelTriple) {
  // Register k of batch n holds levels r, g, b with 4096 r + 64 g + b = 256 n + k.
  std::size_t mismatches = 0;
  std::uint8_t table[pc::kDacBytes];
  // There are 64 x 64 x 64 = 262,144 triples and 256 registers, which makes 1,024 batches.
  for (unsigned n = 0; n < 64 * 64 * 64 / 256; ++n) {
    for (unsigned k = 0; k < 256; ++k) {
      unsigned t = n * 256 + k;
      table[3 * k] = static_cast<std::uint8_t>(t >> 12);
      table[3 * k + 1] = static_cast<std::uint8_t>(t >> 6 & 63);
      table[3 * k + 2] = static_cast<std::uint8_t>(t & 63);
    }
    int10(pc::kBiosSetDacBlock, 0, 256, 0, table);
    int10(pc::kBiosSumToGrey, 0, 256);
    for (unsigned k = 0; k < 256; ++k) {
      unsigned r = table[3 * k], g = table[3 * k + 1], b = table[3 * k + 2];
      // The weights add up to 256 and the 128 rounds to nearest. Pure red at 63 gives (4,851 +
      // 128) >> 8 = 19, and full white gives exactly 63.
      unsigned want = std::min(63u, (77 * r + 151 * g + 28 * b + 128) >> 8);
      const std::uint8_t* got = &vga().dac()[3 * k];
      if (got[0] != want || got[1] != want || got[2] != want) {
        // Only the first mismatch is described; the rest are just counted, as a wrong formula
        // could otherwise print many thousands of messages.
        if (mismatches++ == 0)
          ADD_FAILURE() << "levels " << r << ',' << g << ',' << b << " gave " << int{got[0]};
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(PcTest, GreySumTouchesOnlyItsRange) {
  struct Case {
    std::uint16_t first, count;
  };
  // The first case leaves only register 255 out and the last takes only that one, so an end that
  // is off by one shows either way.
  for (const Case c : {Case{0, 255}, Case{10, 5}, Case{255, 1}}) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << ", count " << c.count);
    const Dac before = load_pattern();
    int10(pc::kBiosSumToGrey, c.first, c.count);
    for (unsigned k = 0; k < 256; ++k) {
      const std::uint8_t* was = &before[3 * k];
      const std::uint8_t* now = &vga().dac()[3 * k];
      bool in_range = k >= c.first && k < c.first + c.count;
      // The expected grey comes from the emulator's own function, so this test is about the range;
      // the formula is checked independently in the test above.
      std::uint8_t grey = pc::grey_level(was[0], was[1], was[2]);
      const std::uint8_t want[3] = {in_range ? grey : was[0], in_range ? grey : was[1],
                                    in_range ? grey : was[2]};
      ASSERT_TRUE(std::equal(now, now + 3, want)) << "register " << k;
    }
  }
}

TEST_F(PcTest, ProcessorGenerationShowsInPushSp) {
  struct Case {
    pc::CpuGeneration gen;
    std::uint16_t pushed;
  };
  // The two older generations store SP as it is after the push has lowered it by 2, so 0x1000 is
  // pushed as 0x0FFE. From the 80286 on, the old value is stored.
  const Case cases[] = {{pc::CpuGeneration::i8086, 0x0FFE},
                        {pc::CpuGeneration::i80186, 0x0FFE},
                        {pc::CpuGeneration::i80286, 0x1000},
                        {pc::CpuGeneration::i80386, 0x1000}};
  for (const Case& c : cases) {
    m.cpu().set_generation(c.gen);
    EXPECT_EQ(m.cpu().push_sp(0x1000), c.pushed) << static_cast<int>(c.gen);
  }
}

TEST_F(PcTest, ResetReturnsToPowerOn) {
  struct AlwaysRetrace final : pc::RetraceClock {
    bool sample_retrace() override { return true; }
  } clock;
  int10(pc::set_mode_ax(pc::kMode320x200x256));
  load_pattern();
  std::fill_n(vga().display_memory(), pc::kDisplayMemorySize, 0x5A);
  vga().out(pc::kPortDacWriteIndex, 77);
  vga().out(pc::kPortDacReadIndex, 200);
  // One data byte leaves a triple unfinished, so the reset has the position within it to clear as
  // well as the index.
  vga().out(pc::kPortDacData, 1);
  // These reads move the beam, which is why the clock is plugged in only afterwards.
  for (int i = 0; i < 5; ++i) vga().in(pc::kPortInputStatus1);
  m.cpu().cli();
  m.cpu().set_generation(pc::CpuGeneration::i8086);
  vga().set_retrace_clock(&clock);
  std::vector<testsupport::PortAccess> seen;
  {
    testsupport::PortLog log(m);
    m.reset();
    // The observer is unplugged by reset; nothing after it may reach the log.
    vga().in(pc::kPortDacWriteIndex);
    // The list is copied out because the log ends with this block. It must be empty, so the reset
    // itself may not show any port access to the observer either.
    seen = log.accesses;
  }
  EXPECT_TRUE(seen.empty());

  EXPECT_EQ(vga().mode(), pc::kModeText80x25);
  // Power-on leaves every level at 0; the default palette is not loaded by the reset.
  EXPECT_EQ(vga().dac(), Dac{});
  EXPECT_EQ(std::count(vga().display_memory(), vga().display_memory() + pc::kDisplayMemorySize, 0),
            pc::kDisplayMemorySize);
  EXPECT_TRUE(m.cpu().interrupts_enabled());
  EXPECT_EQ(m.cpu().generation(), pc::CpuGeneration::i80386);
  // The beam is checked before the status read at the end, which would move it on a step.
  EXPECT_EQ(vga().beam().position(), 0u);
  EXPECT_EQ(vga().beam().retraces_begun(), 0u);
  EXPECT_EQ(vga().in(pc::kPortDacWriteIndex), 0);
  // If the old triple had carried on, this 9 would have gone to green, at byte 1, instead of red
  // at byte 0.
  vga().out(pc::kPortDacData, 9);  // write index and triple both restarted
  EXPECT_EQ(vga().dac()[0], 9);
  EXPECT_EQ(vga().in(pc::kPortDacData), 9);       // read index 0 too
  EXPECT_EQ(vga().in(pc::kPortInputStatus1), 0);  // the beam, not the clock
}

}  // namespace
