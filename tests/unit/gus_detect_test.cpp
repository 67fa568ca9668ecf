// Card detection, ULTRASND and the card reset, seen through the port trace.
#include <algorithm>

#include "gus_test_support.h"
#include "gus/ultrasnd.h"

namespace {

using gus_test::Access;
using gus_test::card_config;
using gus_test::card_events;
using gus_test::CardMachine;

// Runs card detection and the card reset against an emulated machine, then judges them by the
// globals they leave and the port accesses they make. A latch or reset test builds a CardMachine,
// calls gus_detect, empties the trace and calls gus_reset_card, so that the events compared belong
// to the reset alone. Detection has to come first, since it finds the ports and settings the reset
// works with. card_events names the accesses relative to a base port, and latch_events thins that
// list to the mix and latch writes in their order, which keeps the latch tests independent of the
// voice writes.
std::vector<std::string> latch_events(const std::vector<std::string>& events) {
  std::vector<std::string> latches;
  for (const std::string& e : events) {
    // With start position 0, rfind can match at the front of the string and nowhere else, which
    // makes it a prefix test.
    if (e.rfind("mix ", 0) == 0 || e.rfind("latch ", 0) == 0) latches.push_back(e);
  }
  return latches;
}

// The value is the text behind ULTRASND=. The next four numbers are the parsed fields, FFh for an
// absent one, and the last two are the bytes the card's latches must hold after the reset.
struct UltrasndCase {
  const char* value;
  std::uint8_t dma1, dma2, irq1, irq2;
  std::uint8_t dma_latch, irq_latch;
};
// GoogleTest finds PrintTo through the namespace of its argument, so it has to stay beside the
// struct; without it a failure would show the raw bytes of the case.
void PrintTo(const UltrasndCase& c, std::ostream* os) { *os << "ULTRASND=" << c.value; }

class UltrasndLatches : public testing::TestWithParam<UltrasndCase> {};

TEST_P(UltrasndLatches, ParsedAndWrittenToTheLatchesInOrder) {
  const UltrasndCase& c = GetParam();
  // Strings stand on both sides of the setting, so the search has to step over one and the value
  // has to end at its own terminator.
  CardMachine m(card_config(0x240, 1024, {"PATH=C:\\DOS", std::string("ULTRASND=") + c.value, "TEMP=C:\\"}));
  gus::gus_detect();
  EXPECT_EQ(gus::card.gus_dma1, c.dma1);
  EXPECT_EQ(gus::card.gus_dma2, c.dma2);
  EXPECT_EQ(gus::card.gus_irq1, c.irq1);
  EXPECT_EQ(gus::card.gus_irq2, c.irq2);
  m.take_trace();
  gus::gus_reset_card();
  char dma[16], dma_first[16], irq[16];
  std::snprintf(dma, sizeof dma, "latch %02X", c.dma_latch);
  // The DMA byte goes out twice, the first time with bit 7 set: 41h gives "latch C1" and later
  // "latch 41".
  std::snprintf(dma_first, sizeof dma_first, "latch %02X", c.dma_latch | 0x80);
  std::snprintf(irq, sizeof irq, "latch %02X", c.irq_latch);
  // Both latches are written through one port, and the mix write before it picks the latch: 08h
  // for DMA, 48h (bit 6 set) for IRQ. The closing "latch 00" follows a mix 08 too, yet the DMA
  // latch must keep its byte, which the dma_latch() check below proves. In GoldenSequence that
  // write stands between regctl 05 and regctl 00.
  const std::vector<std::string> expected{"mix 00", "mix 08", dma_first, "mix 48", irq,      "mix 08",
                                          dma,      "mix 48", irq,      "mix 09", "mix 08", "mix 08",
                                          "latch 00", "mix 09"};
  EXPECT_EQ(latch_events(card_events(m.take_trace(), 0x240)), expected);
  EXPECT_EQ(m.card().dma_latch(), c.dma_latch);
  EXPECT_EQ(m.card().irq_latch(), c.irq_latch);
}

// A latch byte holds the first code in bits 0-2 and the second in bits 3-5. DMA 3 and 7 have codes
// 2 and 5, so 5 << 3 | 2 = 2Ah; IRQ 5 and 12 have codes 2 and 6, giving 32h. When both numbers are
// equal, the second code stays 0 and bit 6 is set instead: DMA 1,1 gives 41h. Two absent IRQs are
// equal as well, hence 40h.
INSTANTIATE_TEST_SUITE_P(
    gus, UltrasndLatches,
    testing::Values(UltrasndCase{"240,1,1,11,7", 1, 1, 11, 7, 0x41, 0x25},
                    UltrasndCase{"220,5,5,5,5", 5, 5, 5, 5, 0x43, 0x42},
                    UltrasndCase{"240,3,7,5,12", 3, 7, 5, 12, 0x2A, 0x32},
                    // Short values: what is missing is absent (FFh, latch code 0).
                    UltrasndCase{"240,1", 1, 0xFF, 0xFF, 0xFF, 0x01, 0x40},
                    UltrasndCase{"240,1,5", 1, 5, 0xFF, 0xFF, 0x19, 0x40},
                    UltrasndCase{"240,1,5,7", 1, 5, 7, 0xFF, 0x19, 0x04},
                    UltrasndCase{"240,1,5,11", 1, 5, 11, 0xFF, 0x19, 0x05},
                    UltrasndCase{"240,1,5,11,", 1, 5, 11, 0xFF, 0x19, 0x05},
                    UltrasndCase{"240,3,3,5,1", 3, 3, 5, 1, 0x42, 0x02},
                    // Channels above 7 and IRQs above 15 have no latch code.
                    UltrasndCase{"240,9,1,99,5", 9, 1, 99, 5, 0x08, 0x10}));

// The name also becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct NoSettingsCase {
  const char* name;
  std::vector<std::string> environment;
};
void PrintTo(const NoSettingsCase& c, std::ostream* os) { *os << c.name; }

class UltrasndNotTaken : public testing::TestWithParam<NoSettingsCase> {};

TEST_P(UltrasndNotTaken, LeavesTheLatchesAlone) {
  CardMachine m(card_config(0x240, 1024, GetParam().environment));
  gus::gus_detect();
  EXPECT_EQ(gus::card.gus_dma1, 0xFF);
  EXPECT_EQ(gus::card.gus_dram_banks, 4) << "the card is found by probing all the same";
  m.take_trace();
  gus::gus_reset_card();
  // Without settings the reset goes straight from mix 00 to mix 09: the eight events that load the
  // DMA and IRQ latches twice are missing, while the tail is the same as with settings.
  const std::vector<std::string> expected{"mix 00", "mix 09", "mix 08", "mix 08", "latch 00", "mix 09"};
  EXPECT_EQ(latch_events(card_events(m.take_trace(), 0x240)), expected);
}

// The name must match whole and in upper case, and a comma must follow the three digits of the
// port. In PortOnly the next string begins with a comma, so it would supply settings if the two
// strings were read as one.
INSTANTIATE_TEST_SUITE_P(
    gus, UltrasndNotTaken,
    testing::Values(NoSettingsCase{"LowerCase", {"ultrasnd=240,3,3,5,5"}},
                    NoSettingsCase{"NoCommaAfterThePort", {"ULTRASND=2403,3,5,5"}},
                    NoSettingsCase{"Absent", {"PATH=C:\\", "ULTRASNDX=240,3,3,5,5"}},
                    NoSettingsCase{"EmptyEnvironment", {}},
                    NoSettingsCase{"NameOnly", {"ULTRASND=", "X=240,1,1,5,5"}},
                    NoSettingsCase{"PortOnly", {"ULTRASND=240", ",1,1,5,5"}},
                    NoSettingsCase{"PrefixOfTheName", {"ULTRA", "ULTRASN"}},
                    NoSettingsCase{"AfterTheEmptyString", {"PATH=C:\\", "", "ULTRASND=240,1,1,5,5"}}),
    [](const testing::TestParamInfo<NoSettingsCase>& param_info) { return param_info.param.name; });

TEST(gus_ultrasnd, FoundAsTheLastStringOfTheEnvironment) {
  // The four numbers all differ, so fields stored in the wrong order would show.
  CardMachine m(card_config(0x240, 1024, {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "ULTRASND=240,6,7,2,15"}));
  gus::gus_detect();
  EXPECT_EQ(gus::card.gus_dma1, 6);
  EXPECT_EQ(gus::card.gus_dma2, 7);
  EXPECT_EQ(gus::card.gus_irq1, 2);
  EXPECT_EQ(gus::card.gus_irq2, 15);
}

TEST(gus_ultrasnd, ShortValueDoesNotReadIntoTheNextString) {
  // The next string is full of commas and nines; a parse that ran on would put a 9 into an IRQ
  // field.
  CardMachine m(card_config(0x240, 1024, {"ULTRASND=240,1,3", "XY=9,9,9,9,9"}));
  gus::gus_detect();
  EXPECT_EQ(gus::card.gus_dma1, 1);
  EXPECT_EQ(gus::card.gus_dma2, 3);
  EXPECT_EQ(gus::card.gus_irq1, 0xFF);
  EXPECT_EQ(gus::card.gus_irq2, 0xFF);
}

TEST(gus_ultrasnd, ParseStopsAtTheGivenLength) {
  // The bytes past the length would give other values if they were read.
  const std::uint8_t text[] = {'2', '4', '0', ',', '1', ',', '5', ',', '1', '1', ',', '1', '2'};
  // The lengths cut the text "240,1,5,11,12" between and inside numbers. At 9 the parser sees
  // "240,1,5,1", so IRQ 11 reads as 1; at 10 it is whole.
  for (int length : {0, 3, 5, 7, 9, 10, 12, 13}) {
    reset_program_globals();
    // Zero would read as channel 0, so the fields are set to absent before the parse, and those it
    // does not reach must still be FFh.
    gus::card.gus_dma1 = gus::card.gus_dma2 = gus::card.gus_irq1 = gus::card.gus_irq2 = gus::FIELD_ABSENT;
    gus::parse_ultrasnd(text, length);
    SCOPED_TRACE(length);
    EXPECT_EQ(gus::card.gus_dma1, length > 4 ? 1 : 0xFF);
    EXPECT_EQ(gus::card.gus_dma2, length > 6 ? 5 : 0xFF);
    EXPECT_EQ(gus::card.gus_irq1, length > 9 ? 11 : length > 8 ? 1 : 0xFF);
    EXPECT_EQ(gus::card.gus_irq2, length > 12 ? 12 : length > 11 ? 1 : 0xFF);
  }
}

// 8 and 16 are the first numbers past the tables. dma_latch_value(8, 1) has no code for the 8 and
// code 1 for the second channel, so 1 << 3 = 08h. FFh twice is a pair of equals and gives 40h.
TEST(gus_latches, TableEndsGiveCodeZero) {
  EXPECT_EQ(gus::dma_latch_value(8, 1), 0x08);
  EXPECT_EQ(gus::dma_latch_value(0xFF, 0xFF), 0x40);
  EXPECT_EQ(gus::irq_latch_value(16, 5), 0x10);
  EXPECT_EQ(gus::irq_latch_value(15, 200), 0x07);
}

TEST(gus_detection, CardAt240FoundAfterTheProbesAt210To230) {
  CardMachine m(card_config(0x240));
  gus::gus_detect();
  EXPECT_EQ(gus::card.gus_base_port, 0x240);
  EXPECT_EQ(gus::ports.register_select, 0x343);
  EXPECT_EQ(gus::ports.dram_data, 0x347);
  EXPECT_EQ(gus::ports.mix_control, 0x240);
  const std::vector<Access> trace = m.take_trace();
  // Probes at bases without a card are in the trace too. Events are named afresh for each base,
  // and accesses that belong to another base come out as plain "in" or "out" events.
  for (std::uint16_t base : {std::uint16_t{0x210}, std::uint16_t{0x220}, std::uint16_t{0x230}, std::uint16_t{0x240}}) {
    SCOPED_TRACE(base);
    const std::vector<std::string> events = card_events(trace, base);
    // std::search wants the events as one unbroken run, so a stray access in the middle of a probe
    // fails the check.
    auto find = [&](const std::vector<std::string>& want) {
      return std::search(events.begin(), events.end(), want.begin(), want.end()) != events.end();
    };
    EXPECT_TRUE(find({"4C=00", "delay", "4C=01", "43=0000", "44=00", "dram AA", "43=0001", "44=00", "dram BB",
                      "43=0000", "44=00", "dramread", "43=0001", "44=00", "dramread"}));
  }
  // Registers lie both at the base and 100h above it, so both ranges of the next base, 250h, have
  // to be free of accesses.
  EXPECT_TRUE(std::none_of(trace.begin(), trace.end(), [](const Access& a) {
    return (a.port & 0xFF0) == 0x250 || (a.port & 0xFF0) == 0x350;
  })) << "probing stops at the card";
}

TEST(gus_detection, NoCardLeavesNoBanksAndNoPortSet) {
  CardMachine m(gus_test::no_card_config());
  gus::gus_detect();
  EXPECT_EQ(gus::card.gus_dram_banks, 0);
  EXPECT_EQ(gus::card.gus_base_port, 0);
  EXPECT_EQ(gus::ports.register_select, 0);
  const std::vector<Access> trace = m.take_trace();
  // 367h is the DRAM data port of the last base, 260h + 107h, so an access there shows that the
  // probing got to the end.
  EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const Access& a) { return a.port == 0x367; }))
      << "all six bases are probed";
}

// The populated field is a mask with one bit for each 256 KB bank, bit 0 being the lowest.
struct BankCase {
  std::uint32_t dram_kb;
  std::uint8_t populated;  // 0: as dram_kb gives
  std::uint8_t banks;
};
void PrintTo(const BankCase& c, std::ostream* os) { *os << c.dram_kb << " KB, populated " << int{c.populated}; }

class BankSizing : public testing::TestWithParam<BankCase> {};

TEST_P(BankSizing, CountsEveryBankThatHoldsItsBytes) {
  const BankCase& c = GetParam();
  CardMachine m(card_config(0x220, c.dram_kb));
  if (c.populated) m.card().set_populated_banks(c.populated);
  gus::gus_detect();
  EXPECT_EQ(gus::card.gus_base_port, 0x220);
  EXPECT_EQ(gus::card.gus_dram_banks, c.banks);
}

// A bank that is only partly there still counts: 300 KB is one full bank and 44 KB of the next,
// which gives 2.
INSTANTIATE_TEST_SUITE_P(gus, BankSizing,
                         testing::Values(BankCase{256, 0, 1}, BankCase{512, 0, 2}, BankCase{768, 0, 3},
                                         BankCase{1024, 0, 4}, BankCase{300, 0, 2}, BankCase{1, 0, 1},
                                         // Bank at 512 KB answers, bank at 256 KB does not: still counted.
                                         BankCase{1024, 0b0101, 2}));

TEST(gus_reset, GoldenSequence) {
  CardMachine m(card_config(0x240, 1024, {"ULTRASND=240,1,1,11,7"}));
  gus::gus_detect();
  m.take_trace();
  gus::gus_reset_card();
  // The order of the whole reset is fixed here, delays included, so any added, dropped or moved
  // port access fails the test. C1h is the DMA latch 41h with bit 7 set.
  std::vector<std::string> expected{"mix 00",   "mix 08", "latch C1", "mix 48", "latch 25", "mix 08",
                                    "latch 41", "mix 48", "latch 25", "voice 00", "mix 09", "voice 00",
                                    "mix 08",   "4C=00",  "delay",    "delay",  "4C=01",    "delay",
                                    "delay",    "delay",  "delay",    "41=00",  "45=00",    "49=00",
                                    "0E=DF",    "irqstatus", "read 41", "read 49", "read 8F"};
  char voice[16];
  // Voices are silenced from 31 down to 0, and the stop 00=03 is written twice with a delay
  // between. The status reads 41, 49 and 8F come both before and after this loop.
  for (int v = 31; v >= 0; --v) {
    std::snprintf(voice, sizeof voice, "voice %02X", v);
    for (const char* e : std::initializer_list<const char*>{voice, "09=0000", "00=03", "delay", "00=03", "0C=07", "0D=03", "06=3F"}) {
      // emplace_back copies the text into a std::string, so the voice buffer can be reused on the
      // next pass.
      expected.emplace_back(e);
    }
  }
  for (const char* e : {"read 41", "read 49", "read 8F", "4C=07", "regctl 05", "mix 08", "latch 00", "regctl 00",
                        "mix 09"}) {
    expected.emplace_back(e);
  }
  EXPECT_EQ(card_events(m.take_trace(), 0x240), expected);
  EXPECT_EQ(m.card().reset_register(), gus::RESET_NORMAL);
  EXPECT_EQ(m.card().active_voices(), 32);
  for (int v = 0; v < 32; ++v) {
    EXPECT_FALSE(m.card().voice(v).playing());
    EXPECT_EQ(m.card().voice(v).volume, 0);
  }
}

}  // namespace
