// Pitch effects E, F, G, H, U, J, O, S1, S3, called as the effect pass calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "module_builder.h"
#include "player/effects.h"
#include "player/tables.h"

namespace {

using namespace player_test;
using player::state;

// Calls the pitch effect handlers directly, setting state.tick by hand in place of the player's
// tick loop, and compares the channel's period after each tick. Loading a default module first
// supplies the period and waveform tables that the handlers read. Slides and tone portamento run
// from case tables, while vibrato, arpeggio, sample offset and semitone mode have tests of their
// own. Channel fields persist between calls, so each test sets the ones it depends on before the
// first tick.
class player_pitch : public PlayerFixture {
 protected:
  player_pitch() { load(ModuleBuilder{}); }
  // Runs `handler` on channel 0 for ticks 0..count-1 of one row, with the period after each.
  std::vector<std::uint32_t> run(player::EffectHandler handler, std::uint8_t param, int count) {
    std::vector<std::uint32_t> periods;
    for (int t = 0; t < count; ++t) {
      state.tick = static_cast<std::uint8_t>(t);
      // Cleared before every call, so the check below proves that the handler set the flag on this
      // very tick, even on ticks where the period stays the same.
      channel(0).pitch_dirty = 0;
      handler(channel(0), param);
      EXPECT_EQ(channel(0).pitch_dirty, 1) << "tick " << t;
      periods.push_back(channel(0).period);
    }
    return periods;
  }
};

struct SlideCase {
  const char* name;
  player::EffectHandler handler;
  std::uint8_t param;
  std::uint32_t period;  // start period
  std::uint8_t note;
  std::uint8_t semitone_slides;
  // The length of this list also sets how many ticks the test runs.
  std::vector<std::uint32_t> periods;  // after ticks 0, 1, ...
  std::uint8_t final_note;
};
// GoogleTest calls this overload to print a parameter, so failures show the case name instead of
// raw bytes.
void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.name; }

class player_pitch_slide : public player_pitch, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(player_pitch_slide, PeriodPerTick) {
  const SlideCase& c = GetParam();
  // Base and current period start equal; the check on base_period below would miss a slide that
  // moved only the period.
  channel(0).period = channel(0).base_period = c.period;
  channel(0).note = c.note;
  channel(0).semitone_slides = c.semitone_slides;
  EXPECT_EQ(run(c.handler, c.param, static_cast<int>(c.periods.size())), c.periods);
  EXPECT_EQ(channel(0).base_period, c.periods.back());  // slides move the base with the period
  EXPECT_EQ(channel(0).note, c.final_note);
}

// Fine slides act on tick 0 alone, by four times the low digit (F3 adds 12), and extra fine ones
// by the digit itself (E3 adds 3). Periods are held between 113 and 27392: 27292 + 128 stops at
// 27392, and 150 - 192 stops at 113. In semitone form tick 0 already takes the table period of the
// current note, so 1700 becomes 1712 for note 48, and tick 1 moves to note 47 at 1814. Notes are
// held to 0..95, while extra fine slides still move the period and leave the note alone.
INSTANTIATE_TEST_SUITE_P(
    player, player_pitch_slide,
    ::testing::Values(
        // The normal step is the parameter itself, on every tick but the first.
        SlideCase{"E08", player::portamento_down, 0x08, 1000, 40, 0, {1000, 1008, 1016, 1024}, 40},
        SlideCase{"EF3_fine", player::portamento_down, 0xF3, 1000, 40, 0, {1012, 1012, 1012, 1012}, 40},
        SlideCase{"EE3_extra_fine", player::portamento_down, 0xE3, 1000, 40, 0, {1003, 1003, 1003}, 40},
        SlideCase{"E80_to_limit", player::portamento_down, 0x80, 27292, 0, 0, {27292, 27392, 27392}, 0},
        SlideCase{"FC0_to_limit", player::portamento_up, 0xC0, 150, 90, 0, {150, 113, 113}, 90},
        SlideCase{"FF2_fine", player::portamento_up, 0xF2, 1000, 40, 0, {992, 992}, 40},
        // Semitone form: slides the note and takes the table period.
        SlideCase{"semitone_F02_top", player::portamento_up, 0x02, 120, 94, 1, {120, 113, 113}, 95},
        SlideCase{"semitone_EF1_bottom", player::portamento_down, 0xF1, 27392, 0, 1, {27392, 27392}, 0},
        SlideCase{"semitone_EE4_period", player::portamento_down, 0xE4, 1000, 50, 1, {1004, 1004}, 50},
        SlideCase{"semitone_snaps_to_note", player::portamento_down, 0x01, 1700, 48, 1, {1712, 1814}, 47}),
    [](const auto& test) { return std::string(test.param.name); });

struct PortaCase {
  const char* name;
  std::uint8_t param;
  std::uint32_t period, target;
  // Set when the period has to fall towards the target, which means the pitch rises.
  std::uint8_t porta_down;
  std::vector<std::uint32_t> periods;
};
void PrintTo(const PortaCase& c, std::ostream* os) { *os << c.name; }

class player_pitch_tone_portamento : public player_pitch, public ::testing::WithParamInterface<PortaCase> {};

TEST_P(player_pitch_tone_portamento, GlidesToTheTarget) {
  const PortaCase& c = GetParam();
  channel(0).period = channel(0).base_period = c.period;
  channel(0).porta_target = c.target;
  channel(0).porta_down = c.porta_down;
  std::vector<std::uint32_t> periods;
  // This loop does not use run(), so it makes no demand on pitch_dirty.
  for (int t = 0; t < static_cast<int>(c.periods.size()); ++t) {
    state.tick = static_cast<std::uint8_t>(t);
    player::tone_portamento(channel(0), c.param);
    periods.push_back(channel(0).period);
  }
  EXPECT_EQ(periods, c.periods);
}

// The step is four times the parameter and tick 0 does not move: 0x20 gives 128, so 1000 goes to
// 872 and then stops at 800 instead of 744. 0xFF gives 1020, more than the whole period of 200,
// and must still land on 150 without wrapping below zero.
INSTANTIATE_TEST_SUITE_P(
    player, player_pitch_tone_portamento,
    ::testing::Values(PortaCase{"down_1000_to_800", 0x20, 1000, 800, 1, {1000, 872, 800, 800}},
                      PortaCase{"up_800_to_1000", 0x20, 800, 1000, 0, {800, 928, 1000}},
                      PortaCase{"step_past_period", 0xFF, 200, 150, 1, {200, 150, 150}},
                      // Never given a target: the period stays inside the table's span.
                      PortaCase{"no_target_up", 0x10, 1000, 0, 0, {1000, 113, 113}},
                      PortaCase{"no_target_down", 0x10, 1000, 0, 1, {1000, 936, 872}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(player_pitch, VibratoSwingsAroundTheBaseOnceIn32Ticks) {
  channel(0).period = channel(0).base_period = 1000;
  // Parameter 0x4F means speed 4 and depth 15. The position moves on by 4 each tick, tick 0
  // included, and two units make one table entry, so 32 ticks cover all 64 entries. The 33rd tick
  // shows the return to the start.
  const std::vector<std::uint32_t> periods = run(player::vibrato, 0x4F, 33);
  EXPECT_EQ(periods[0], 1000u);
  EXPECT_EQ(periods[1], 1000u + (15 * 50 >> 5));  // k = 2 after one tick of speed 4
  // The peaks are uneven because the shift rounds down: 15 * 255 >> 5 is 119, but 15 * -255 >> 5
  // is -120.
  EXPECT_EQ(*std::max_element(periods.begin(), periods.end()), 1119u);
  EXPECT_EQ(*std::min_element(periods.begin(), periods.end()), 880u);
  EXPECT_EQ(periods[32], periods[0]);
  EXPECT_EQ(channel(0).base_period, 1000u);
  EXPECT_EQ(channel(0).vibrato_pos, 33 * 4 % 256);

  player::ChannelState& fine = channel(1);
  fine.period = fine.base_period = 1000;
  std::uint32_t lowest = 1000, highest = 1000;
  for (int t = 0; t < 32; ++t) {
    // Fine vibrato shifts by 7 instead of 5, a quarter of the depth: 3825 >> 7 is 29 upwards and
    // -30 downwards.
    player::fine_vibrato(fine, 0x4F);
    lowest = std::min(lowest, fine.period);
    highest = std::max(highest, fine.period);
  }
  EXPECT_EQ(lowest, 970u);
  EXPECT_EQ(highest, 1029u);
}

TEST_F(player_pitch, VibratoDepthZeroHoldsTheBasePeriod) {
  channel(0).base_period = 1000;
  // Period and base differ on purpose: the result must be worked out from the base, not from the
  // current period.
  channel(0).period = 1234;
  EXPECT_EQ(run(player::vibrato, 0x40, 3), (std::vector<std::uint32_t>{1000, 1000, 1000}));
}

TEST_F(player_pitch, VibratoWaveformIsSharedAndUnknownNumbersKeepIt) {
  // Entry 19 handles S; the high digit 3 picks the vibrato waveform and the low digit its number.
  // Channel 2 makes the choice and channel 0 is then played with it.
  player::EFFECT_HANDLER_TABLE[19](channel(2), 0x32);  // S32 on another channel
  EXPECT_EQ(state.vibrato_waveform, state.waveform_tables[player::WAVE_SQUARE]);
  channel(0).period = channel(0).base_period = 1000;
  // Speed 0 and depth 15 read the first table entry. The square wave gives 127 there, so the
  // period becomes 1059; a sine would leave it at 1000.
  run(player::vibrato, 0x0F, 1);
  EXPECT_EQ(channel(0).period, 1000u + (15 * 127 >> 5));
  player::select_vibrato_waveform(channel(0), 7);
  EXPECT_EQ(state.vibrato_waveform, state.waveform_tables[player::WAVE_SQUARE]);
}

TEST_F(player_pitch, ArpeggioCyclesNotePlusXPlusYAndNote) {
  const std::uint32_t* table = state.period_table;
  struct Case { int ticks; std::uint8_t note; std::vector<std::uint32_t> periods; };
  // Parameter 0x37 adds 3 on the first tick, 7 on the second and nothing on the third, so a row
  // starts above its note. For note 90 the second tick asks for entry 97 and gets entry 95.
  const Case cases[] = {
      {6, 48, {table[51], table[55], table[48], table[51], table[55], table[48]}},
      {4, 48, {table[51], table[55], table[48], table[51]}},
      {3, 90, {table[93], table[95], table[90]}},  // note + 7 is past the table: its last entry
  };
  for (const Case& c : cases) {
    channel(0).note = c.note;
    channel(0).arpeggio_step = 2;  // left over from an earlier row: the first tick resets it
    channel(0).base_period = table[c.note];
    EXPECT_EQ(run(player::arpeggio, 0x37, c.ticks), c.periods) << c.ticks << " ticks";
    EXPECT_EQ(channel(0).base_period, table[c.note]);
  }
}

// MOD: the note, note + x, note + y from the first tick on; XM: the note on
// the first tick, then the step (speed - tick) mod 3.
TEST_F(player_pitch, ArpeggioOfTheModAndXmMeaningsStartsOnTheNoteItself) {
  constexpr std::uint8_t MOD = player::flag::MOD_EFFECTS, XM = MOD | player::flag::XM_EFFECTS;
  struct Case {
    std::uint8_t flags, speed;
    std::vector<int> notes;  // per tick
  };
  const Case cases[] = {
      {MOD, 6, {48, 51, 55, 48, 51, 55}},
      {XM, 6, {48, 55, 51, 48, 55, 51}},
      {XM, 5, {48, 51, 48, 55, 51}},
      {XM, 4, {48, 48, 55, 51}},
  };
  for (const Case& c : cases) {
    ModuleBuilder module;
    module.flags = c.flags;
    load(module);
    state.speed = c.speed;
    channel(0).note = 48;
    channel(0).arpeggio_step = 1;  // left over from an earlier row
    std::vector<std::uint32_t> periods;
    for (int n : c.notes) periods.push_back(state.period_table[n]);
    EXPECT_EQ(run(player::arpeggio, 0x37, static_cast<int>(c.notes.size())), periods)
        << "flags " << int(c.flags) << " speed " << int(c.speed);
  }
}

// H on a row's first tick: S3M swings and moves on; MOD plays the base
// period and holds the position; XM swings at the position and holds it.
// Both move it by twice the speed digit.
TEST_F(player_pitch, VibratoOnTheFirstTickByTheImagesMeaning) {
  constexpr std::uint8_t MOD = player::flag::MOD_EFFECTS, XM = MOD | player::flag::XM_EFFECTS;
  const std::int16_t* sine = state.waveform_tables[player::WAVE_SINE];
  const auto swung = [&](int k) { return 1000u + (15 * sine[k] >> 5); };
  struct Case {
    std::uint8_t flags;
    std::vector<std::uint32_t> periods;  // ticks 0..2
    std::uint8_t position_after;
  };
  const Case cases[] = {
      {0, {swung(20), swung(22), swung(24)}, 52},
      {MOD, {1000, swung(20), swung(24)}, 56},  // the trackers' 64 steps a cycle: twice ours
      {XM, {swung(20), swung(20), swung(24)}, 56},
  };
  for (const Case& c : cases) {
    ModuleBuilder module;
    module.flags = c.flags;
    load(module);
    channel(0).period = channel(0).base_period = 1000;
    channel(0).vibrato_pos = 40;
    EXPECT_EQ(run(player::vibrato, 0x4F, 3), c.periods) << "flags " << int(c.flags);
    EXPECT_EQ(channel(0).vibrato_pos, c.position_after) << "flags " << int(c.flags);
  }
}

// S3y with the MOD meaning: y & 3 picks the table, y & 4 keeps the position
// running across notes; without it, 4..7 name no table and change nothing.
TEST_F(player_pitch, VibratoWaveformNumbersByTheImagesMeaning) {
  struct Case {
    std::uint8_t flags, y;
    player::Waveform waveform;
    std::uint8_t restart;
  };
  const Case cases[] = {
      {0, 2, player::WAVE_SQUARE, 0},
      {0, 6, player::WAVE_RAMP, 0},  // the ramp set before stays
      {player::flag::MOD_EFFECTS, 2, player::WAVE_SQUARE, 1},
      {player::flag::MOD_EFFECTS, 6, player::WAVE_SQUARE, 0},
      {player::flag::MOD_EFFECTS, 4, player::WAVE_SINE, 0},
  };
  for (const Case& c : cases) {
    ModuleBuilder module;
    module.flags = c.flags;
    load(module);
    player::select_vibrato_waveform(channel(0), player::WAVE_RAMP);
    player::select_vibrato_waveform(channel(0), c.y);
    EXPECT_EQ(state.vibrato_waveform, state.waveform_tables[c.waveform]) << "flags " << int(c.flags) << " y " << int(c.y);
    EXPECT_EQ(state.vibrato_restart, c.restart) << "flags " << int(c.flags) << " y " << int(c.y);
  }
}

TEST_F(player_pitch, SampleOffsetAddsUpOverRows) {
  channel(0).sample_start = 64u << 9;
  // The offset is applied once per row, although the handler runs on four ticks: 0x10 stands for
  // 16 * 256 = 4096 bytes, and two rows make 8192.
  for (int row = 0; row < 2; ++row) {
    for (int t = 0; t < 4; ++t) {
      state.tick = static_cast<std::uint8_t>(t);
      player::sample_offset(channel(0), 0x10);
    }
  }
  EXPECT_EQ(channel(0).sample_start >> 9, 64u + 8192u);
}

TEST_F(player_pitch, SemitoneModeFollowsS1) {
  // Mode 2 has to come last, because the slide after the loop runs with whatever mode the loop
  // leaves behind.
  for (const auto& [digit, mode] : {std::pair{1, 1}, std::pair{0, 0}, std::pair{2, 2}}) {
    player::EFFECT_HANDLER_TABLE[19](channel(0), static_cast<std::uint8_t>(0x10 | digit));
    EXPECT_EQ(channel(0).semitone_slides, mode);
  }
  // Only 1 selects the semitone form: mode 2 slides the period.
  channel(0).period = 1000;
  // A period of exactly 996 shows the plain slide by 4; the semitone form would have replaced the
  // period with a table entry on tick 0.
  EXPECT_EQ(run(player::portamento_up, 0x04, 2), (std::vector<std::uint32_t>{1000, 996}));
}

}  // namespace
