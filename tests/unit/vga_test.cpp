// The emulated VGA: the DAC's index and 6-bit components, the retrace bit of
// input status 1, and the BIOS mode sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/vga.h"

namespace pc {
namespace {

using namespace hardware;

class vga_device : public testing::Test {
 protected:
  // Declared before vga, which gets a pointer to this buffer: members are destroyed in reverse
  // order, so the memory outlives the device. VIDEO_MEMORY + k indexes it directly.
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(0xC0000, 0);
  Vga vga{memory.data()};

  // Sends one index and then only data bytes, so the device must count components and move to the
  // next entry itself. A count that is not a multiple of three leaves the last entry partly
  // written.
  void write_entries(std::uint8_t index, const std::vector<std::uint8_t>& components) {
    vga.write8(PORT_DAC_WRITE_INDEX, index, 0);
    for (std::uint8_t c : components) vga.write8(PORT_DAC_DATA, c, 0);
  }
};

TEST_F(vga_device, DacIndexAdvancesAfterEveryThirdComponentAndWraps) {
  // Ten components fill entries 254, 255 and, after the wrap, 0; the tenth is left over as the red
  // of entry 1 and shows in the palette before its green and blue arrive.
  write_entries(254, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(vga.palette()[254], (DacEntry{1, 2, 3}));
  EXPECT_EQ(vga.palette()[255], (DacEntry{4, 5, 6}));
  EXPECT_EQ(vga.palette()[0], (DacEntry{7, 8, 9}));
  EXPECT_EQ(vga.palette()[1].red, 10);
  // A new index restarts at red: the two pending components of entry 1 are gone.
  write_entries(1, {11, 12, 13});
  EXPECT_EQ(vga.palette()[1], (DacEntry{11, 12, 13}));
}

TEST_F(vga_device, ComponentsKeepTheirLowSixBits) {
  // Bits 6 and 7 are dropped, not clamped: 0x40 becomes 0, and 0xC5 (197) becomes 197 - 192 = 5.
  const struct {
    std::uint8_t written, stored;
  } cases[] = {{0x00, 0}, {0x3F, 63}, {0x40, 0}, {0x7F, 63}, {0xFF, 63}, {0xC5, 5}};
  for (const auto& c : cases) {
    write_entries(9, {c.written, c.written, c.written});
    EXPECT_EQ(vga.palette()[9], (DacEntry{c.stored, c.stored, c.stored})) << int{c.written};
  }
}

TEST_F(vga_device, DacReadsBackThroughTheReadIndex) {
  write_entries(40, {10, 20, 30, 40, 50, 60});
  vga.write8(PORT_DAC_READ_INDEX, 40, 0);
  std::vector<int> read;
  // Six reads after one index write cross from entry 40 into 41, so reading advances the index
  // too.
  for (int k = 0; k < 6; ++k) read.push_back(vga.read8(PORT_DAC_DATA, 0));
  EXPECT_EQ(read, (std::vector<int>{10, 20, 30, 40, 50, 60}));
}

TEST_F(vga_device, PaletteStartIsReportedWhenIndexZeroIsWritten) {
  std::vector<Clocks> starts;
  vga.on_palette_start = [&](Clocks now) { starts.push_back(now); };
  // The three times differ so that the result shows which write was reported: neither index 5 at
  // 100 nor the read index at 300 may count.
  vga.write8(PORT_DAC_WRITE_INDEX, 5, 100);
  vga.write8(PORT_DAC_WRITE_INDEX, 0, 200);
  vga.write8(PORT_DAC_READ_INDEX, 0, 300);
  EXPECT_EQ(starts, (std::vector<Clocks>{200}));
}

TEST(vga_retrace, ShortPulseSeventyTimesASecond) {
  // One second of input clocks: count rising edges and how long each pulse lasts.
  int edges = 0;
  Clocks high = 0, shortest = ~Clocks{0}, longest = 0, run = 0;
  bool previous = Vga::in_vertical_retrace(0);
  // Clock 0 is already inside a pulse, so that pulse gives no rising edge; the bound is inclusive
  // because the 70th edge falls exactly on INPUT_CLOCK_HZ. The first pulse is measured from clock
  // 1 and so comes out one short, which the lower limit of 75 allows for.
  for (Clocks t = 1; t <= INPUT_CLOCK_HZ; ++t) {
    const bool now = Vga::in_vertical_retrace(t);
    if (now) {
      ++high;
      ++run;
    }
    if (now && !previous) ++edges;
    if (!now && previous) {
      shortest = std::min(shortest, run);
      longest = std::max(longest, run);
      run = 0;
    }
    previous = now;
  }
  EXPECT_EQ(edges, 70);
  // Two of 449 lines: about 76 clocks of the 17,045 in a refresh.
  EXPECT_GE(shortest, 75u);
  EXPECT_LE(longest, 77u);
  EXPECT_NEAR(static_cast<double>(high) / INPUT_CLOCK_HZ, 2.0 / 449, 0.0002);
}

TEST_F(vga_device, InputStatusBit3IsTheRetrace) {
  EXPECT_EQ(vga.read8(PORT_INPUT_STATUS_1, 0) & 0x08, 0x08);
  EXPECT_EQ(vga.read8(PORT_INPUT_STATUS_1, 1000) & 0x08, 0x00);
  // The division gives the start of the second refresh to within a clock; 30 more lands well
  // inside its pulse of about 76.
  EXPECT_EQ(vga.read8(PORT_INPUT_STATUS_1, INPUT_CLOCK_HZ / 70 + 30) & 0x08, 0x08);
}

TEST_F(vga_device, Mode13hClearsVideoMemoryAndLoadsTheDefaultPalette) {
  for (std::uint32_t k = 0; k < MODE13_BYTES; ++k) memory[VIDEO_MEMORY + k] = 0x5A;
  // 256 entries of three components, all 33, so the palette check cannot pass on what was there
  // before the mode set.
  write_entries(0, std::vector<std::uint8_t>(768, 33));
  vga.set_mode(0x13);
  EXPECT_EQ(vga.mode(), 0x13);
  for (std::uint32_t k = 0; k < MODE13_BYTES; ++k) ASSERT_EQ(memory[VIDEO_MEMORY + k], 0) << k;
  EXPECT_EQ(vga.palette(), default_vga_palette());
}

TEST_F(vga_device, ModeSetWithBit7KeepsVideoMemory) {
  memory[VIDEO_MEMORY + 123] = 0x5A;
  // 0x93 is mode 0x13 with bit 7 (0x80) added; mode() reports the number without the flag.
  vga.set_mode(0x93);
  EXPECT_EQ(vga.mode(), 0x13);
  EXPECT_EQ(memory[VIDEO_MEMORY + 123], 0x5A);
}

TEST(vga_default_palette, StandardBiosTable) {
  const Palette p = default_vga_palette();
  // Entry 6 is brown, with green at 21 where a plain dark yellow would have 42. Entries 32 to 52,
  // four apart, go through blue, magenta, red, yellow, green and cyan; 247 is the last coloured
  // entry checked before the black ones.
  const struct {
    int entry;
    DacEntry colour;
  } cases[] = {
      {0, {0, 0, 0}},       {1, {0, 0, 42}},     {6, {42, 21, 0}},    {7, {42, 42, 42}},   {8, {21, 21, 21}},
      {15, {63, 63, 63}},   {16, {0, 0, 0}},     {23, {24, 24, 24}},  {31, {63, 63, 63}},  {32, {0, 0, 63}},
      {36, {63, 0, 63}},    {40, {63, 0, 0}},    {44, {63, 63, 0}},   {48, {0, 63, 0}},    {52, {0, 63, 63}},
      {55, {0, 16, 63}},    {56, {31, 31, 63}},  {80, {45, 45, 63}},  {104, {0, 0, 28}},   {128, {14, 14, 28}},
      {176, {0, 0, 16}},    {200, {8, 8, 16}},   {224, {11, 11, 16}}, {247, {11, 12, 16}}, {248, {0, 0, 0}},
      {255, {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(p[c.entry], c.colour) << "entry " << c.entry;
}

}  // namespace
}  // namespace pc
