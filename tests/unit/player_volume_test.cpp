// Volume effects D, I, Q, R, S4, SC and the K/L slide of the effect pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "module_builder.h"
#include "player/effects.h"
#include "player/tables.h"

namespace {

using namespace player_test;
using player::state;

// Handlers are called directly on channel 0 after a default module is loaded, so a test controls
// the tick, the parameter and the recalled mark itself.
class player_volume : public PlayerFixture {
 protected:
  player_volume() { load(ModuleBuilder{}); }
  void set(std::uint8_t volume, std::uint8_t base_volume) {
    channel(0).volume = volume;
    channel(0).base_volume = base_volume;
    channel(0).gus_volume = 0;
    // NOT_IN_USE (255) is a marker outside the 0 to 64 range, so no card volume is worked out from
    // it and gus_volume stays 0.
    if (volume != player::NOT_IN_USE) player::refresh_gus_volume(channel(0));
  }
  // One row of `count` ticks on channel 0; the volume after each tick.
  std::vector<int> row(player::EffectHandler handler, std::uint8_t param, int count, bool recalled = false) {
    // The mark holds for the whole row. Tremor and retrigger read it to choose between starting
    // their count afresh and carrying on from the row before.
    channel(0).param_recalled = recalled ? 1 : 0;
    std::vector<int> volumes;
    for (int t = 0; t < count; ++t) {
      state.tick = static_cast<std::uint8_t>(t);
      handler(channel(0), param);
      volumes.push_back(channel(0).volume);
    }
    return volumes;
  }
};

struct SlideCase {
  const char* name;
  std::uint8_t param, volume;
  std::vector<int> volumes;  // after ticks 0..3
};
// Lets a failing case print its name instead of a dump of the struct's bytes.
void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.name; }

class player_volume_slide : public player_volume, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(player_volume_slide, VolumePerTick) {
  const SlideCase& c = GetParam();
  set(c.volume, c.volume);
  EXPECT_EQ(row(player::volume_slide, c.param, 4), c.volumes);
  if (c.volume != player::NOT_IN_USE) {
    EXPECT_EQ(channel(0).base_volume, channel(0).volume);
    // A refreshed copy gives the card volume that belongs to the final volume. The handler must
    // already have stored the same value, or the card would go on playing the old one.
    player::ChannelState expected = channel(0);
    player::refresh_gus_volume(expected);
    EXPECT_EQ(channel(0).gus_volume, expected.gus_volume);
  }
}

// A plain slide skips tick 0, so D08 takes 8 off three times in 4 ticks: 40 to 16. The fine forms
// act on tick 0 alone. With two nonzero digits and neither of them F, as in D35, nothing moves,
// and DFF goes straight to 64 instead of adding 15.
INSTANTIATE_TEST_SUITE_P(player, player_volume_slide,
                         ::testing::Values(SlideCase{"D08", 0x08, 40, {40, 32, 24, 16}},
                                           SlideCase{"D0F", 0x0F, 40, {40, 25, 10, 0}},
                                           SlideCase{"DF0", 0xF0, 40, {40, 40, 40, 40}},
                                           SlideCase{"DFF_from_10", 0xFF, 10, {64, 64, 64, 64}},
                                           SlideCase{"D3F_fine_up", 0x3F, 40, {43, 43, 43, 43}},
                                           SlideCase{"DF3_fine_down", 0xF3, 40, {37, 37, 37, 37}},
                                           SlideCase{"D35_nothing", 0x35, 40, {40, 40, 40, 40}},
                                           SlideCase{"D50_to_64", 0x50, 60, {60, 64, 64, 64}},
                                           SlideCase{"D08_not_in_use", 0x08, 0xFF, {255, 255, 255, 255}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(player_volume, TremorOnForXPlusOneOffForYPlusOneAndContinuesOnRecall) {
  set(48, 48);
  // x = 2 and y = 1 give 3 ticks on and 2 off. The sixth tick opens a new on phase, so the
  // recalled row below has 2 on ticks left before it goes silent again.
  EXPECT_EQ(row(player::tremor, 0x21, 6), (std::vector<int>{48, 48, 48, 0, 0, 48}));
  EXPECT_EQ(row(player::tremor, 0x21, 6, true), (std::vector<int>{48, 48, 0, 0, 48, 48}));
  // Tremor changes only the played volume; the base must survive, as it is what the on phase
  // returns to.
  EXPECT_EQ(channel(0).base_volume, 48);
}

TEST_F(player_volume, FreshTremorAfterAnOffPhaseStaysSilentThroughTheFirstOnPhase) {
  set(48, 48);
  row(player::tremor, 0x21, 4);  // ends off
  ASSERT_EQ(channel(0).volume, 0);
  // A fresh row restarts the count but does not bring the volume back; that happens only when an
  // off phase runs out. So 3 on ticks and 2 off ticks pass at 0 before 48 returns on tick 5.
  EXPECT_EQ(row(player::tremor, 0x21, 6), (std::vector<int>{0, 0, 0, 0, 0, 48}));
}

TEST_F(player_volume, RetriggerRestartsEveryYTicksAndContinuesOnRecall) {
  set(64, 64);
  auto restarts = [&](bool recalled) {
    std::vector<int> ticks;
    channel(0).param_recalled = recalled ? 1 : 0;
    for (int t = 0; t < 6; ++t) {
      state.tick = static_cast<std::uint8_t>(t);
      // Clearing the mark before each call matters: a 3 left over from the first row would
      // otherwise match t = 3 in the second and count as a restart.
      channel(0).trigger_tick = player::NO_TRIGGER;
      player::retrigger(channel(0), 0x03);
      if (channel(0).trigger_tick == t) ticks.push_back(t);
    }
    return ticks;
  };
  // The fresh row loads the count on tick 0 and restarts on tick 3. The next restart falls due 3
  // ticks later, which is tick 0 of the recalled row, then its tick 3.
  EXPECT_EQ(restarts(false), std::vector<int>{3});
  EXPECT_EQ(restarts(true), (std::vector<int>{0, 3}));
  EXPECT_EQ(channel(0).volume, 64);  // x = 0 leaves the volume
}

struct RetrigCase {
  std::uint8_t param, volume;
  std::vector<int> volumes;  // after successive restarts
};
// These cases have no names, so the printed parameter and volume are what tells a failing one
// apart.
void PrintTo(const RetrigCase& c, std::ostream* os) { *os << "param " << int{c.param} << " volume " << int{c.volume}; }

class player_volume_retrigger : public player_volume, public ::testing::WithParamInterface<RetrigCase> {};

TEST_P(player_volume_retrigger, VolumeChangesAtEachRestart) {
  const RetrigCase& c = GetParam();
  set(c.volume, c.volume);
  row(player::retrigger, c.param, 1);  // fresh: load the count
  std::vector<int> volumes;
  // After the one-tick fresh row the count has 3 ticks to go, so a recalled row of 3 ticks
  // restarts exactly once, on its last tick, and back() is the volume just after it.
  for (std::size_t i = 0; i < c.volumes.size(); ++i) volumes.push_back(row(player::retrigger, c.param, 3, true).back());
  EXPECT_EQ(volumes, c.volumes);
}

// Scaled volumes are rounded down: 64 * 10 / 16 = 40, then 25, then 15.6 becomes 15. Results past
// either end are held, as 10 - 16 gives 0 and 60 + 16 gives 64.
INSTANTIATE_TEST_SUITE_P(player, player_volume_retrigger,
                         ::testing::Values(RetrigCase{0x63, 64, {40, 25, 15}},  // x 10/16
                                           RetrigCase{0x73, 40, {20, 10}},      // x 1/2
                                           RetrigCase{0xF3, 40, {64}},          // x 2, held at 64
                                           RetrigCase{0xE3, 40, {60}},          // x 3/2
                                           RetrigCase{0x53, 10, {0}},           // -16, held at 0
                                           RetrigCase{0xD3, 60, {64}},          // +16
                                           RetrigCase{0x83, 33, {33, 33}}));    // unchanged

TEST_F(player_volume, TremoloStaysInsideZeroTo64AroundTheBase) {
  // Depth 15 swings from -30 to +29, uneven because the shift rounds down. Base 10 would span -20
  // to 39 and base 50 would span 20 to 79, so each base tests one of the two limits.
  for (const auto& [base, lowest, highest] : {std::tuple{10, 0, 39}, std::tuple{50, 20, 64}}) {
    set(static_cast<std::uint8_t>(base), static_cast<std::uint8_t>(base));
    channel(0).tremolo_pos = 0;
    const std::vector<int> v = row(player::tremolo, 0x4F, 32);
    EXPECT_EQ(*std::min_element(v.begin(), v.end()), lowest) << "base " << base;
    EXPECT_EQ(*std::max_element(v.begin(), v.end()), highest) << "base " << base;
    EXPECT_EQ(channel(0).base_volume, base);
  }
}

// R on a row's first tick: MOD plays the base volume, XM swings at the
// position; both hold it there, and move it by twice the speed digit.
TEST_F(player_volume, TremoloOnTheFirstTickByTheImagesMeaning) {
  // The XM meaning is the MOD bit plus its own, so code that tests only the MOD bit sees both
  // kinds.
  constexpr std::uint8_t MOD = player::flag::MOD_EFFECTS, XM = MOD | player::flag::XM_EFFECTS;
  const std::int16_t* sine = state.waveform_tables[player::WAVE_SINE];
  // The table index is half the position: 40 reads entry 20.
  const int swung = 32 + ((15 * sine[20]) >> 7);
  for (const auto& [flags, tick0, position_after] : {std::tuple{MOD, 32, 48}, std::tuple{XM, swung, 48}}) {
    ModuleBuilder module;
    module.flags = flags;
    load(module);
    set(32, 32);
    channel(0).tremolo_pos = 40;
    const std::vector<int> v = row(player::tremolo, 0x4F, 2);
    EXPECT_EQ(v[0], tick0) << "flags " << int(flags);
    // Both meanings swing alike on tick 1 because tick 0 left the position at 40. Only then does
    // it move, by 2 * 4, to 48.
    EXPECT_EQ(v[1], swung) << "flags " << int(flags);
    EXPECT_EQ(channel(0).tremolo_pos, position_after) << "flags " << int(flags);
  }
}

TEST_F(player_volume, TremoloWaveformOfTheModMeaningKeepsThePositionWith4Added) {
  ModuleBuilder module;
  module.flags = player::flag::MOD_EFFECTS;
  load(module);
  EXPECT_EQ(state.tremolo_restart, 1);
  // 5 is 4 + 1: the low two bits pick the ramp, and the 4 turns off the restart that loading a MOD
  // image had switched on.
  player::select_tremolo_waveform(channel(0), 5);
  EXPECT_EQ(state.tremolo_waveform, state.waveform_tables[player::WAVE_RAMP]);
  EXPECT_EQ(state.tremolo_restart, 0);
  player::select_tremolo_waveform(channel(0), 0);
  EXPECT_EQ(state.tremolo_waveform, state.waveform_tables[player::WAVE_SINE]);
  EXPECT_EQ(state.tremolo_restart, 1);
}

TEST_F(player_volume, TremoloWaveformIsSharedAndUnknownNumbersKeepIt) {
  player::EFFECT_HANDLER_TABLE[19](channel(3), 0x41);  // S41 on another channel: ramp
  EXPECT_EQ(state.tremolo_waveform, state.waveform_tables[player::WAVE_RAMP]);
  // Without the MOD flag the digit is not split into bits, so 5 names no table and the ramp set
  // above stays.
  player::EFFECT_HANDLER_TABLE[19](channel(3), 0x45);
  EXPECT_EQ(state.tremolo_waveform, state.waveform_tables[player::WAVE_RAMP]);
  set(32, 32);
  channel(0).tremolo_pos = 0;
  row(player::tremolo, 0x0F, 1);
  // Speed 0 and position 0 read the ramp's first entry, -256: 15 * -256 >> 7 = -30, which leaves a
  // volume of 2.
  EXPECT_EQ(channel(0).volume, 32 + (15 * -256 >> 7));
}

TEST_F(player_volume, NoteCutActsOnTickY) {
  struct Case { std::uint8_t y; std::vector<int> volumes; };
  // The cut comes when the tick equals y: on tick 3 for 3, at once for 0, and not at all for 6,
  // because a row of 6 ticks ends at tick 5.
  const Case cases[] = {{3, {40, 40, 40, 0, 0, 0}}, {6, {40, 40, 40, 40, 40, 40}}, {0, {0, 0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    set(40, 40);
    EXPECT_EQ(row(player::note_cut, c.y, 6), c.volumes) << "SC" << int{c.y};
    // The cut takes the base volume down as well, so effects that return to the base cannot bring
    // the note back.
    EXPECT_EQ(channel(0).base_volume, c.volumes.back());
  }
}

TEST_F(player_volume, CombinedSlideActsOnEveryTickButTheFirst) {
  struct Case { std::uint8_t slide, volume; std::uint8_t speed; int after; };
  // Both digits count on a tick, x up and y down: 0x23 is a net -1 on ticks 1 to 3, so 40 becomes
  // 37. At speed 1 a row has only tick 0, and the volume stays.
  constexpr Case cases[] = {{0x05, 3, 4, 0}, {0x50, 62, 4, 64}, {0x23, 40, 4, 37}, {0x32, 40, 4, 43},
                            {0x05, 40, 1, 40}};
  for (const Case& c : cases) {
    state.speed = c.speed;
    set(c.volume, c.volume);
    // With no effect set on the channel, the slide parameter alone accounts for the change that
    // run_effects makes.
    channel(0).effect = 0;
    channel(0).volslide_param = c.slide;
    for (int t = 0; t < c.speed; ++t) {
      state.tick = static_cast<std::uint8_t>(t);
      player::run_effects();
    }
    EXPECT_EQ(channel(0).volume, c.after) << "slide " << int{c.slide} << " from " << int{c.volume};
    EXPECT_EQ(channel(0).base_volume, c.after);
  }
  set(player::NOT_IN_USE, 0);
  // Tick 1 is one on which the slide acts, and volslide_param still holds 0x05 from the last case,
  // so an unguarded slide would turn the marker 255 into another value.
  state.tick = 1;
  player::run_effects();
  EXPECT_EQ(channel(0).volume, player::NOT_IN_USE);
}

}  // namespace
