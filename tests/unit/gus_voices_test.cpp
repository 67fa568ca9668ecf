// Sample upload and voice programming: the driver's register writes, and what
// the emulated card makes of them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gus_test_support.h"

namespace {

using gus_test::Access;
using gus_test::card_config;
using gus_test::card_events;
using gus_test::CardMachine;

// A machine whose card was detected and reset, with the trace emptied.
struct ReadyCard : CardMachine {
  // Detection must run before the reset, which touches no port while no card has been found.
  ReadyCard() : CardMachine(card_config(0x240)) {
    gus::gus_detect();
    gus::gus_reset_card();
    take_trace();
  }
  // Empties the trace as well, so a second call returns just the events since the first.
  std::vector<std::string> events() { return card_events(take_trace(), 0x240); }
};

// Writes straight to the ports of a card at 240h, bypassing the driver, and leaves this voice and
// the volume register selected.
void set_volume(std::uint8_t voice, std::uint16_t value) {
  platform::out8(0x342, voice);
  platform::out8(0x343, gus::REG_VOLUME);
  platform::out16(0x344, value);
}

// Sets up a sounding channel that does not restart, since its trigger is NO_TRIGGER; a test that
// wants a restart sets the tick itself. The frequency is rate_constant / period, here 1712000 /
// 1712 = 1000. Positions carry nine fraction bits, so 64 * 512 is byte 64 of the card's memory.
// The reference points into the player's live state, so changes through it reach the driver.
player::ChannelState& playing_channel(int n) {
  player::ChannelState& ch = player::state.channels[n];
  ch.volume = 64;
  ch.gus_volume = 0xF0;
  ch.pan = 3;
  ch.period = 1712;
  ch.rate_constant = 1712 * 1000;
  ch.sample_start = 64 * 512;
  ch.loop_start = 64 * 512;
  ch.loop_end = 1064 * 512 + 0x1FF;
  ch.loop_enabled = 1;
  ch.trigger_tick = player::NO_TRIGGER;
  return ch;
}

bool has(const std::vector<std::string>& events, const std::string& e) {
  return std::find(events.begin(), events.end(), e) != events.end();
}

TEST(gus_upload, DeltaDecodedFrom80hWithTheAddressSetForEveryByte) {
  ReadyCard m;
  const std::uint8_t stored[] = {0x00, 0x05, 0xFB};
  // The address is split into its low 16 bits (43) and the rest (44): 40010h gives 0010 and 04.
  // The sum wraps at 8 bits: 80h + 00h = 80h, + 05h = 85h, + FBh = 180h, stored as 80h.
  gus::gus_upload_sample(stored, 0x40010, 3);
  const std::vector<std::string> expected{"43=0010", "44=04", "dram 80", "43=0011", "44=04", "dram 85",
                                          "43=0012", "44=04", "dram 80"};
  EXPECT_EQ(m.events(), expected);
  EXPECT_EQ(m.card().dram(0x40010), 0x80);
  EXPECT_EQ(m.card().dram(0x40011), 0x85);
  EXPECT_EQ(m.card().dram(0x40012), 0x80);
  gus::gus_upload_sample(stored + 1, 0x100, 1);
  EXPECT_EQ(m.card().dram(0x100), 0x85) << "every sample's sum starts again at 80h";
}

// The fade to the rest volume from below, at and above it: the ramp's
// direction and limits, or no ramp at all, and the card at rest afterwards.
TEST(gus_ramp, FadesToTheRestVolumeFromAnyStart) {
  // Register 07 takes the lower limit and 08 the upper one, whichever way the ramp runs; bit 6 of
  // 0D makes it go down. From F000h the limits are 4Eh and F0h, and 0D is 40h.
  const struct {
    const char* name;
    std::uint8_t voice;
    std::uint16_t volume;  // the 16-bit volume register before the fade
    std::vector<std::string> ramp;  // after the stop and the volume read
  } cases[] = {
      {"at the rest volume: no ramp", 5, gus::REST_VOLUME << 8, {}},
      {"below: ramps up", 2, 0x1200, {"07=12", "08=4E", "06=3F", "0D=00"}},
      {"above: ramps down", 0, 0xF000, {"07=4E", "08=F0", "06=3F", "0D=40"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine for each case, so no volume is left over from the one before.
    ReadyCard m;
    set_volume(c.voice, c.volume);
    // Drops the accesses made by set_volume, which are not the driver's.
    m.take_trace();
    gus::gus_fade_voice(c.voice);
    char voice[16];
    std::snprintf(voice, sizeof voice, "voice %02X", c.voice);
    std::vector<std::string> expected{voice, "0D=03", "09.low=00", "read 89"};
    expected.insert(expected.end(), c.ramp.begin(), c.ramp.end());
    EXPECT_EQ(m.events(), expected);
    m.machine().advance(pc::INPUT_CLOCK_HZ / 100);  // 441 frames: far more than a ramp needs
    m.machine().audio();
    // The card model keeps the volume in 12 bits, so 4Eh becomes 4E0h here, against 4E00h in the
    // 16-bit register.
    EXPECT_EQ(m.card().voice(c.voice).volume, gus::REST_VOLUME << 4) << "the 8-bit write to 3X4 changes nothing";
    EXPECT_FALSE(m.card().voice(c.voice).ramping());
  }
}

struct ActiveVoicesCase {
  std::uint32_t channels;
  const char* write;
  int voices;
  std::uint32_t rate_hz;
};
void PrintTo(const ActiveVoicesCase& c, std::ostream* os) { *os << c.channels << " channels"; }

class InitVoices : public testing::TestWithParam<ActiveVoicesCase> {};

TEST_P(InitVoices, SetsTheActiveVoicesAndFadesEachChannel) {
  const ActiveVoicesCase& c = GetParam();
  ReadyCard m;
  player::state.channel_count = c.channels;
  gus::gus_init_voices();
  const std::vector<std::string> events = m.events();
  const std::vector<std::string> head{"mix 09", "delay", "mix 09", "delay", "4C=01", "delay", "4C=07", "delay", c.write};
  // Guards the iterator arithmetic below, which would run past the end of a shorter list.
  ASSERT_GE(events.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + head.size()), head);
  EXPECT_EQ(m.card().active_voices(), c.voices);
  EXPECT_EQ(m.card().card_rate_hz(), c.rate_hz);
  EXPECT_EQ(std::count(events.begin(), events.end(), "08=4E"), static_cast<long>(c.channels))
      << "every channel's voice ramps from 0 up to the rest volume";
}

// The byte for 0E is C0h plus the voice count less one: 20 voices give C0h + 13h = D3h. Fewer than
// 14 channels still run 14 voices. The rate is 617400 / voices, cut to a whole number: 617400 / 32
// = 19293.
INSTANTIATE_TEST_SUITE_P(gus, InitVoices,
                         testing::Values(ActiveVoicesCase{6, "0E=CD", 14, 44100}, ActiveVoicesCase{14, "0E=CD", 14, 44100},
                                         ActiveVoicesCase{20, "0E=D3", 20, 30870},
                                         ActiveVoicesCase{32, "0E=DF", 32, 19293}));

TEST(gus_update_voices, RestartWritesTheFrequencyOnceAndTheAddresses) {
  ReadyCard m;
  player::state.channel_count = 1;
  player::ChannelState& ch = playing_channel(0);
  // A trigger tick equal to the current tick is what starts the sample again.
  ch.trigger_tick = 0;
  ch.pitch_dirty = 1;
  player::state.tick = 0;
  gus::gus_update_voices();
  // The position (0A, 0B) and loop start (02, 03) are both 64 * 512 = 8000h, and the end 1064 *
  // 512 + 1FFh = 851FFh is split into 0008 and 51FF. The voice is stopped before its addresses
  // change and runs again with 00=08 after them; the volume ramp from 00 to F0 comes last.
  const std::vector<std::string> expected{
      "voice 00", "0C=03",   "00=03",   "delay",   "01=03E8", "0A=0000", "0B=8000", "delay",
      "02=0000",  "03=8000", "04=0008", "05=51FF", "00=03",   "00=08",   "delay",   "0D=03",
      "09.low=00", "read 89", "07=00",  "08=F0",   "06=3F",   "0D=00"};
  EXPECT_EQ(m.events(), expected);
  EXPECT_EQ(ch.pitch_dirty, 0);
  EXPECT_TRUE(m.card().voice(0).playing());
  EXPECT_EQ(m.card().voice(0).frequency, 1000);
  EXPECT_EQ(m.card().voice(0).start, 64u * 512);
  // Of the nine fraction bits the card keeps the top four, so 1FFh becomes 1E0h.
  EXPECT_EQ(m.card().voice(0).end, 1064u * 512 + 0x1E0) << "end keeps the 4-bit fraction only";
}

TEST(gus_update_voices, PitchChangeWithoutRestartRewritesOnlyTheFrequency) {
  ReadyCard m;
  player::state.channel_count = 1;
  player::ChannelState& ch = playing_channel(0);
  ch.pitch_dirty = 1;
  // Half the period doubles the frequency: 1712000 / 856 = 2000 = 7D0h.
  ch.period = 856;
  player::state.tick = 2;
  gus::gus_update_voices();
  const std::vector<std::string> events = m.events();
  EXPECT_EQ(events.back(), "01=07D0");
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("01=", 0) == 0; }), 1);
  EXPECT_FALSE(has(events, "00=03")) << "no restart";
  EXPECT_EQ(ch.pitch_dirty, 0);
  gus::gus_update_voices();
  EXPECT_FALSE(has(m.events(), "01=07D0")) << "written once per change";
}

TEST(gus_update_voices, ChannelNotInUseIsNotTouchedNotEvenItsPan) {
  ReadyCard m;
  player::state.channel_count = 3;
  playing_channel(0).volume = player::NOT_IN_USE;
  playing_channel(1);
  playing_channel(2).volume = player::NOT_IN_USE;
  player::state.channels[0].pitch_dirty = 1;
  gus::gus_update_voices();
  const std::vector<std::string> events = m.events();
  EXPECT_FALSE(has(events, "voice 00"));
  EXPECT_FALSE(has(events, "voice 02"));
  EXPECT_EQ(events.front(), "voice 01");
  // The flag stays set, so the pitch change is still pending for a channel that was skipped.
  EXPECT_EQ(player::state.channels[0].pitch_dirty, 1);
}

TEST(gus_no_card, VoiceOperationsTouchNoPort) {
  CardMachine m(gus_test::no_card_config());
  gus::gus_detect();
  ASSERT_EQ(gus::card.gus_dram_banks, 0);
  m.take_trace();
  player::state.channel_count = 4;
  for (int n = 0; n < 4; ++n) playing_channel(n).pitch_dirty = 1;
  player::state.channels[1].trigger_tick = 0;
  const std::uint8_t stored[] = {1, 2, 3};
  gus::gus_reset_card();
  gus::gus_upload_sample(stored, 64, 3);
  gus::gus_set_dram_address(64);
  gus::gus_write_dram(0x55);
  gus::gus_init_voices();
  gus::gus_fade_voice(1);
  gus::gus_update_voices();
  // Checks the raw trace rather than card events, so even a delay too short to be named would be
  // noticed.
  EXPECT_TRUE(m.take_trace().empty());
  // Without a card the update still clears the flags, unlike for a channel that is not in use.
  for (int n = 0; n < 4; ++n) EXPECT_EQ(player::state.channels[n].pitch_dirty, 0) << n;
}

}  // namespace

namespace {

// Driver and card together: a delta-coded sine uploaded, a channel started by
// the voice update, its tone measured in Machine::audio().
TEST(gus_driver_and_card, KnownToneAtTheExpectedPitchLevelAndPan) {
  ReadyCard m;
  constexpr int LENGTH = 100;
  const double pi = std::acos(-1.0);
  std::uint8_t stored[LENGTH];
  // Starts at 80h like the driver's decoder. The first sample is 0, so its delta is 00h - 80h =
  // 80h, and decoding gives 80h + 80h = 00h again.
  std::uint8_t sum = 0x80;
  for (int i = 0; i < LENGTH; ++i) {
    const auto sample = static_cast<std::uint8_t>(std::lround(127 * std::sin(2 * pi * i / LENGTH)));
    stored[i] = static_cast<std::uint8_t>(sample - sum);  // the delta the module would store
    sum = sample;
  }
  gus::gus_upload_sample(stored, 64, LENGTH);
  player::state.channel_count = 1;
  // One channel still runs 14 voices, which sets the card to the 44100 Hz that the pitch below is
  // reckoned from.
  gus::gus_init_voices();
  player::ChannelState& ch = playing_channel(0);
  ch.sample_start = ch.loop_start = 64 * 512;
  ch.loop_end = (64 + LENGTH) * 512;  // a loop of exactly LENGTH bytes
  ch.rate_constant = 3 * 1712 * 1024;
  ch.period = 1712;                   // frequency control 3 x 1024: 3 samples a frame
  ch.gus_volume = 0xF0;               // 12-bit F00h: 256 x 2^15 / 2^24 = 1/2
  ch.pan = 3;
  ch.trigger_tick = 0;
  gus::gus_update_voices();
  // The audio is interleaved left and right, so half its size is the number of frames made so far.
  const std::size_t start = m.machine().audio().size() / 2 + 100;  // past the ramp's 4 frames
  m.machine().advance(pc::INPUT_CLOCK_HZ);
  const std::vector<std::int16_t>& out = m.machine().audio();
  std::vector<std::int16_t> left, right;
  for (std::size_t i = 2 * start; i + 1 < out.size(); i += 2) {
    left.push_back(out[i]);
    right.push_back(out[i + 1]);
  }
  int crossings = 0;
  std::size_t first = 0, last = 0;
  for (std::size_t i = 1; i < left.size(); ++i) {
    // Counts upward passes through zero, one for each period of the sine.
    if (left[i - 1] < 0 && left[i] >= 0) {
      if (crossings++ == 0) first = i;
      last = i;
    }
  }
  // The crossings enclose one period fewer than their number, hence the - 1; measuring from first
  // to last keeps the cut-off periods at both ends out of the result.
  const double measured_hz = (crossings - 1) * 44100.0 / double(last - first);
  EXPECT_NEAR(measured_hz, 44100.0 * 3 / LENGTH, 0.5);  // 1323 Hz
  auto peak = [](const std::vector<std::int16_t>& s) {
    int p = 0;
    for (std::int16_t v : s) p = std::max(p, std::abs(int{v}));
    return p;
  };
  // Pan 3: the near side full, the far side cut (the sampled sine peaks a little low).
  EXPECT_NEAR(peak(left), 127 * 256 * 0.5, 80);
  // The far side gets 3 / 7.5 of the near one: 16256 * 0.4 is about 6502.
  EXPECT_NEAR(peak(right), 127 * 256 * 0.5 * 3 / 7.5, 40);
}

}  // namespace
