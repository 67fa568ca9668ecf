// PeriodTable, VolumeTable through refresh_gus_volume, and the WaveformTables.
#include <gtest/gtest.h>

#include "player/state.h"
#include "player/tables.h"
#include "program_globals.h"

namespace {

using player::state;

// Checks the tables behind pitch, volume and modulation by sampling entries whose values can be
// worked out by hand. The fixture starts from fresh globals and calls the two builders directly,
// with no module or card. The volume cases use a separate fixture that builds nothing, since
// refresh_gus_volume needs just the channel's volume and the two volumes in `state`.
class player_tables : public ::testing::Test, private FreshProgramGlobals {
 protected:
  player_tables() {
    player::build_period_table();
    player::build_waveform_tables();
  }
};

// Each octave halves the one before and drops the fraction: 27392 at index 0 gives 13696 at 12 and
// 1712 at 48. Index 95 is 14512 >> 7 = 113, cut from 113.375.
TEST_F(player_tables, PeriodTableSpansOctaveZeroToSeven) {
  struct Case { int index; std::uint32_t period; };
  constexpr Case cases[] = {{0, 27392}, {11, 14512}, {12, 13696}, {48, 1712}, {59, 907}, {95, 113}};
  for (const Case& c : cases) EXPECT_EQ(state.period_table[c.index], c.period) << "index " << c.index;
}

struct VolumeCase {
  std::uint8_t volume, global_volume;
  std::uint16_t master_volume;
  std::uint8_t gus_volume;  // VolumeTable entry of the expected index
};
void PrintTo(const VolumeCase& c, std::ostream* os) {
  *os << "volume " << int{c.volume} << " global " << int{c.global_volume} << " master " << c.master_volume;
}

class RefreshGusVolume : public ::testing::TestWithParam<VolumeCase>, private FreshProgramGlobals {};

// The index is volume * global * master >> 14. Full volume gives 1,044,480 >> 14 = 63, the highest
// index used here, and a product that does not fit in 16 bits. Any factor of zero selects index 0,
// whose entry is 15 and not 0.
TEST_P(RefreshGusVolume, IndexesVolumeTableByTheTruncatedProduct) {
  const VolumeCase c = GetParam();
  state.global_volume = c.global_volume;
  state.master_volume = c.master_volume;
  player::ChannelState channel{};
  channel.volume = c.volume;
  player::refresh_gus_volume(channel);
  EXPECT_EQ(channel.gus_volume, c.gus_volume);
}

INSTANTIATE_TEST_SUITE_P(player, RefreshGusVolume,
                         ::testing::Values(VolumeCase{64, 64, 255, 223},  // index 63
                                           VolumeCase{0, 64, 255, 15},    // index 0
                                           VolumeCase{64, 0, 255, 15}, VolumeCase{64, 64, 0, 15},
                                           VolumeCase{1, 64, 255, 15},   // 16,320 >> 14 = 0
                                           VolumeCase{2, 64, 255, 152},  // 32,640 >> 14 = 1
                                           VolumeCase{3, 64, 255, 161},  // 48,960 >> 14 = 2
                                           VolumeCase{64, 32, 255, 209}  // index 31
                                           ));

TEST_F(player_tables, SineRampAndSquareTables) {
  const std::int16_t* sine = state.waveform_tables[player::WAVE_SINE];
  const std::int16_t* ramp = state.waveform_tables[player::WAVE_RAMP];
  const std::int16_t* square = state.waveform_tables[player::WAVE_SQUARE];
  EXPECT_EQ(sine[0], 0);
  EXPECT_EQ(sine[16], 255);
  EXPECT_EQ(sine[32], 0);
  EXPECT_EQ(sine[48], -255);
  // The exact value is about -24.99, so entries are rounded to the nearest integer; cutting the
  // fraction would give -24.
  EXPECT_EQ(sine[63], -25);
  EXPECT_EQ(ramp[0], -256);
  // From -256 to 248 in 63 steps is 8 per entry, so the ramp ends one step short of 256.
  EXPECT_EQ(ramp[63], 248);
  // The sign flips between entries 31 and 32, the middle of the table.
  EXPECT_EQ(square[31], 127);
  EXPECT_EQ(square[32], -127);
}

TEST_F(player_tables, RandomTableMatchesTheGenerator) {
  // A fixed list works because the generator must repeat the same sequence whenever the globals
  // start fresh.
  constexpr std::int16_t expected[64] = {
      0,   -32, 83,  -62, 5,   -40,  70,  -81,  16,  -58,  64,  -86,  36, -30,  104, -29,
      122, -47, 37,  -121, 65, -50,  84,  -47,  36,  -125, 20,  -110, 105, -125, 26, -76,
      30,  -32, 70,  -45, 36,  -128, 7,   -92,  61,  -109, 125, -6,   18,  -18,  122, -118,
      58,  -18, 98,  -109, 43, -58,  111, -29,  29,  -32,  46,  -120, 59,  -41,  97, -102};
  const std::int16_t* random = state.waveform_tables[player::WAVE_RANDOM];
  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(random[k], expected[k]) << "entry " << k;
    if (k > 0) {
      // States the pattern behind the list: odd entries are negative and even ones are not, so
      // neighbouring entries always swing to opposite sides.
      EXPECT_EQ(random[k] < 0, k % 2 == 1) << "sign of entry " << k;
    }
  }
}

}  // namespace
