// The library's video mode switch and DAC access on the default machine:
// on, off, rgb, pal_set and pal_get.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/default_palette.h"
#include "pc/machine.h"
#include "rasterlib/rasterlib.h"
#include "support/guarded_buffer.h"
#include "support/port_log.h"

namespace {

using testsupport::GuardedBuffer;

using Dac = std::array<std::uint8_t, pc::kDacBytes>;

// Levels 0-63 that differ from register to register and component to
// component, and from the default palette.
GuardedBuffer test_palette() {
  GuardedBuffer p(pc::kDacBytes, 0);
  for (std::size_t i = 0; i < pc::kDacBytes; ++i) {
    // The modulo keeps each byte within the six bits the DAC stores, so a read back can equal the
    // source exactly. The factor 37 alone would repeat every 64 bytes; the i / 5 term breaks that.
    // Bytes 0 to 3 come out as 0, 37, 10 and 47.
    p.data()[i] = static_cast<std::uint8_t>((i * 37 + i / 5) % 64);
  }
  return p;
}

// Goes through pal_get, so a test that uses it checks that function too. The buffer starts at
// 0xEE, above the top level 63, so a byte left unwritten can't pass for a level.
std::vector<std::uint8_t> read_dac() {
  GuardedBuffer p(pc::kDacBytes, 0xEE);
  rasterlib::pal_get(p.data());
  EXPECT_TRUE(p.guards_intact());
  return p.contents();
}

// The status bit from a script of samples; past its end the bit alternates,
// so that a wrong wait still ends.
class ScriptedClock final : public pc::RetraceClock {
 public:
  explicit ScriptedClock(const std::string& script) : script_(script) {}
  bool sample_retrace() override {
    std::size_t i = samples_++;
    // Script "01" gives 0, 1, then 1, 0, 1, 0 and so on, so past the end a loop waiting for either
    // state gets out within two samples.
    return i < script_.size() ? script_[i] == '1' : (i - script_.size()) % 2 == 0;
  }

 private:
  std::string script_;
  std::size_t samples_ = 0;
};

const pc::CpuGeneration kGenerations[] = {pc::CpuGeneration::i80386, pc::CpuGeneration::i80286,
                                          pc::CpuGeneration::i80186, pc::CpuGeneration::i8086};

// Separates the generations that get the data bytes with interrupts off from those served by the
// BIOS. The comparison needs the enumerators to run from oldest to newest.
bool loads_directly(pc::CpuGeneration g) {
  return g >= pc::CpuGeneration::i80286;
}

class DacTest : public ::testing::Test {
 protected:
  // The library functions take no machine argument and act on this shared one, so a test's changes
  // would otherwise carry over into the next.
  void SetUp() override { pc::machine().reset(); }
  void TearDown() override { pc::machine().reset(); }

  pc::Machine& m = pc::machine();
};

TEST_F(DacTest, OnSelectsGraphicsClearsTheScreenAndLoadsTheDefaultPaletteOffSelectsText) {
  std::fill_n(m.screen(), pc::kDisplayMemorySize, 0x77);
  // With the flag cleared beforehand, an sti left behind by on or off shows in the last check.
  m.cpu().cli();
  rasterlib::on();
  EXPECT_EQ(m.vga().mode(), pc::kMode320x200x256);
  EXPECT_EQ(std::count(m.screen(), m.screen() + pc::kDisplayMemorySize, 0), pc::kDisplayMemorySize);
  EXPECT_EQ(m.vga().dac(), base::kDefaultPalette);

  m.screen()[123] = 9;
  rasterlib::off();
  EXPECT_EQ(m.vga().mode(), pc::kModeText80x25);
  EXPECT_EQ(m.screen()[123], 9);
  EXPECT_FALSE(m.cpu().interrupts_enabled());  // neither touches the flag
}

TEST_F(DacTest, RgbSetsOneRegisterAndLeavesTheOthers) {
  rasterlib::on();
  std::vector<std::uint8_t> expected(base::kDefaultPalette.begin(), base::kDefaultPalette.end());
  // Every register once, in a scattered order; each component runs through
  // all 64 levels.
  for (int n = 0; n < 256; ++n) {
    // 97 is odd, so the product modulo 256 hits each register exactly once: 0, 97, 194, 35 and so
    // on. Register 97 gets levels 33, 54 and 24.
    int k = n * 97 % 256;
    int r = k & 63, g = (k * 5 + 17) & 63, b = k >> 2;
    rasterlib::rgb(static_cast<std::int16_t>(k), static_cast<std::int16_t>(r),
                   static_cast<std::int16_t>(g), static_cast<std::int16_t>(b));
    expected[3 * k] = static_cast<std::uint8_t>(r);
    expected[3 * k + 1] = static_cast<std::uint8_t>(g);
    expected[3 * k + 2] = static_cast<std::uint8_t>(b);
    // Comparing the whole palette after each call catches a stray write to another register at the
    // call that made it.
    ASSERT_EQ(read_dac(), expected) << "register " << k;
  }
}

TEST_F(DacTest, RgbCountsTheLowEightBitsOfEachArgument) {
  struct Case {
    std::int16_t index, r, g, b;
    int reg;
    std::uint8_t er, eg, eb;
  };
  // The low byte is taken first, then the DAC drops its top two bits: 0x0110 becomes 0x10, and
  // 0x00C1 becomes 0x01. As an index, -1 is 0xFFFF, so it selects register 255.
  const Case cases[] = {
      {256, 1, 2, 3, 0, 1, 2, 3},
      {-1, 0x0110, 0x0220, 0x3F, 255, 0x10, 0x20, 0x3F},
      {0x1234, 0x007F, 0x0080, 0x00C1, 0x34, 0x3F, 0x00, 0x01},  // the DAC keeps six bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index);
    // Reloads the default palette, which undoes the previous case's change and matches the
    // starting point of expected.
    rasterlib::on();
    rasterlib::rgb(c.index, c.r, c.g, c.b);
    Dac expected = base::kDefaultPalette;
    expected[3 * c.reg] = c.er, expected[3 * c.reg + 1] = c.eg, expected[3 * c.reg + 2] = c.eb;
    EXPECT_EQ(m.vga().dac(), expected);
  }
}

TEST_F(DacTest, RgbAndPalGetNeitherWaitNorTouchTheInterruptFlag) {
  for (bool enabled : {false, true}) {
    // Both states are needed: a call that always ended with sti would pass if interrupts were only
    // ever on.
    enabled ? m.cpu().sti() : m.cpu().cli();
    testsupport::PortLog log(m);
    rasterlib::rgb(3, 4, 5, 6);
    read_dac();
    EXPECT_EQ(m.cpu().interrupts_enabled(), enabled);
    EXPECT_TRUE(std::none_of(log.accesses.begin(), log.accesses.end(),
                             [](const auto& a) { return a.port == pc::kPortInputStatus1; }));
  }
}

TEST_F(DacTest, PalSetLoadsEveryRegisterWithInterruptsOffAsEachPathRequires) {
  for (pc::CpuGeneration gen : kGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << static_cast<int>(gen));
    m.reset();
    rasterlib::on();
    m.cpu().set_generation(gen);
    GuardedBuffer palette = test_palette();
    const GuardedBuffer untouched = palette;
    testsupport::PortLog log(m);
    rasterlib::pal_set(palette.data());

    EXPECT_EQ(palette.contents(), untouched.contents());
    EXPECT_TRUE(palette.guards_intact());
    // The log is still recording here, so the accesses of pal_get follow those of pal_set in it.
    // The checks below therefore pick out data writes, not every access after the first write.
    EXPECT_EQ(read_dac(), palette.contents());
    EXPECT_TRUE(m.cpu().interrupts_enabled());

    // Status reads first, then index 0, all with interrupts off; the data
    // bytes in order, with interrupts still off on the direct path and on
    // again by the time the BIOS writes them.
    const auto& acc = log.accesses;
    auto first_write = std::find_if(acc.begin(), acc.end(), [](const auto& a) { return a.write; });
    ASSERT_NE(first_write, acc.end());
    // At least one status read must come first; the all_of below would also hold for an empty
    // range.
    EXPECT_NE(first_write, acc.begin());
    EXPECT_TRUE(std::all_of(acc.begin(), first_write, [](const auto& a) {
      return a.port == pc::kPortInputStatus1 && !a.interrupts_enabled;
    }));
    EXPECT_EQ(first_write->port, pc::kPortDacWriteIndex);
    EXPECT_EQ(first_write->value, 0);
    EXPECT_FALSE(first_write->interrupts_enabled);

    std::vector<std::uint8_t> data;
    for (auto a = first_write; a != acc.end(); ++a) {
      EXPECT_NE(a->port, pc::kPortInputStatus1);
      if (a->write && a->port == pc::kPortDacData) {
        data.push_back(a->value);
        EXPECT_EQ(a->interrupts_enabled, !loads_directly(gen)) << "data byte " << data.size();
      }
    }
    EXPECT_EQ(data, palette.contents());
  }
}

TEST_F(DacTest, PalSetWaitsForARetraceInProgressToEndAndLoadsAsTheNextBegins) {
  struct Case {
    const char* script;  // status bit per read, 1 = retrace
    std::size_t reads;   // reads up to the one that sees the next retrace begin
  };
  // The load must follow a 0 and then a 1. In "1101" the first two reads fall in the retrace in
  // progress, the third sees it end and the fourth sees the next begin, so 4 reads; "1110000111"
  // gets there at its eighth.
  const Case cases[] = {{"01", 2}, {"0001", 4}, {"1101", 4}, {"1110000111", 8}, {"100001", 6}};
  for (pc::CpuGeneration gen : kGenerations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "generation " << static_cast<int>(gen) << ", script " << c.script);
      m.reset();
      m.cpu().set_generation(gen);
      ScriptedClock clock(c.script);
      m.vga().set_retrace_clock(&clock);
      GuardedBuffer palette = test_palette();
      testsupport::PortLog log(m);
      rasterlib::pal_set(palette.data());
      // The clock is local to this pass, so it is unplugged before it is destroyed and the machine
      // is left with a dangling pointer.
      m.vga().set_retrace_clock(nullptr);

      const auto& acc = log.accesses;
      auto first_data = std::find_if(acc.begin(), acc.end(), [](const auto& a) {
        return a.write && a.port == pc::kPortDacData;
      });
      auto status_reads = [](auto from, auto to) {
        return std::count_if(from, to,
                             [](const auto& a) { return a.port == pc::kPortInputStatus1; });
      };
      // Fewer reads would mean loading during the retrace already under way, more would mean
      // missing the start of the next.
      EXPECT_EQ(status_reads(acc.begin(), first_data), static_cast<std::ptrdiff_t>(c.reads));
      EXPECT_EQ(status_reads(first_data, acc.end()), 0);
    }
  }
}

TEST_F(DacTest, PalSetOnTheVirtualBeamLoadsAtTheFirstStepOfTheNextRetrace) {
  for (bool in_retrace : {false, true}) {
    for (pc::CpuGeneration gen : kGenerations) {
      SCOPED_TRACE(testing::Message()
                   << "in retrace " << in_retrace << ", generation " << static_cast<int>(gen));
      m.reset();
      m.cpu().set_generation(gen);
      pc::VirtualBeam& beam = m.vga().beam();
      in_retrace ? beam.place_at_retrace_start() : beam.place_in_display();
      // Read after the beam is placed, so a retrace already in progress belongs to the starting
      // count. Loading within it would leave the count at begun instead of begun + 1.
      const std::uint64_t begun = beam.retraces_begun();
      GuardedBuffer palette = test_palette();
      testsupport::PortLog log(m);
      rasterlib::pal_set(palette.data());

      auto first_data = std::find_if(log.accesses.begin(), log.accesses.end(), [](const auto& a) {
        return a.write && a.port == pc::kPortDacData;
      });
      ASSERT_NE(first_data, log.accesses.end());
      EXPECT_EQ(first_data->retraces_begun, begun + 1);
      // One read into the retrace: the read that saw it begin.
      EXPECT_EQ(first_data->beam_position, pc::VirtualBeam::kFirstRetraceStep + 1);
      EXPECT_EQ(read_dac(), palette.contents());
    }
  }
}

}  // namespace
