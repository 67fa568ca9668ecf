// Flow and global effects A, B, C, T, V, S8, SD, SE, played through tracker
// ticks on small modules.
#include <gtest/gtest.h>

#include <string>

#include "module_builder.h"
#include "player/effects.h"
#include "player/module_format.h"
#include "player/tables.h"

namespace {

using namespace player_test;
using player::state;

constexpr int A = 1, B = 2, C = 3, S = 19, T = 20, V = 22;

class player_flow : public PlayerFixture {
 protected:
  void play(std::vector<std::vector<Cell>> patterns, std::vector<int> orders = {0, 1, 2, ORDER_END}) {
    module_.patterns = std::move(patterns);
    while (module_.patterns.size() < 3) module_.patterns.push_back({});
    module_.orders = std::move(orders);
    load(module_);
  }
  // Ticks through the next row's decoding (every decoded row moves pattern_pos);
  // called right after a decoding, returns how many ticks the current row took.
  int next_row() {
    int ticks = 0;
    const std::uint8_t* pos = state.pattern_pos;
    do {
      player::tracker_tick();
      ++ticks;
    } while (state.pattern_pos == pos && ticks < 100'000);
    return ticks;
  }
  // The first tick: row 0 of the first pattern.
  void start() { player::tracker_tick(); }
  ModuleBuilder module_;
};

TEST_F(player_flow, SetSpeedAlreadySetsTheCurrentRow) {
  module_.speed = 6;
  play({{{.row = 1, .channel = 0, .effect = A, .param = 3}}});
  start();
  EXPECT_EQ(next_row(), 6);
  EXPECT_EQ(next_row(), 3);
  EXPECT_EQ(next_row(), 3);
}

TEST_F(player_flow, SetSpeedZeroMakesRowsOf256Ticks) {
  play({{{.row = 0, .channel = 0, .effect = A, .param = 0}}});
  start();
  EXPECT_EQ(state.speed, 0);
  EXPECT_EQ(next_row(), 256);
  EXPECT_EQ(next_row(), 256);
}

struct JumpCase {
  const char* name;
  std::vector<Cell> cells;  // on row 2 of entry 0
  std::vector<int> orders;
  int order, row;           // where play goes on
};
void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }

class player_flow_jump : public player_flow, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(player_flow_jump, GoesOnAt) {
  const JumpCase& c = GetParam();
  std::vector<Cell> first = c.cells;
  for (Cell& cell : first) cell.row = 2;
  // The last entry's pattern carries the same cells, for the wrap-around cases.
  play({first, {}, first}, c.orders);
  start();
  next_row();
  next_row();  // row 2, whose effects act on its first tick
  ASSERT_EQ(state.jump_taken, 1);
  next_row();
  EXPECT_EQ(state.order_pos, c.order);
  EXPECT_EQ(state.row, c.row);
  // The row decoded is that row of the pattern: reading on from it ends the pattern exactly at row 63.
  const std::uint8_t* base = state.pattern_area + state.order_table[state.order_pos];
  const std::uint8_t* p = base;
  for (int r = 0; r < c.row; ++r) p = player::skip_row(p);
  EXPECT_EQ(state.pattern_pos, player::skip_row(p));
}

INSTANTIATE_TEST_SUITE_P(
    player, player_flow_jump,
    ::testing::Values(
        JumpCase{"B02", {{.channel = 0, .effect = B, .param = 2}}, {0, 1, 2, ORDER_END}, 2, 0},
        JumpCase{"B00", {{.channel = 0, .effect = B, .param = 0}}, {0, 1, 2, ORDER_END}, 0, 0},
        JumpCase{"B_to_skip", {{.channel = 0, .effect = B, .param = 1}}, {0, ORDER_SKIP, 1, ORDER_END}, 2, 0},
        // Past the filled entries: the song goes on at entry 0.
        JumpCase{"B_past_end", {{.channel = 0, .effect = B, .param = 9}}, {0, 1, ORDER_END}, 0, 0},
        JumpCase{"B_then_C", {{.channel = 0, .effect = B, .param = 2}, {.channel = 1, .effect = C, .param = 0x10}},
                 {0, 1, 2, ORDER_END}, 2, 0},
        JumpCase{"C_then_B", {{.channel = 0, .effect = C, .param = 0x10}, {.channel = 1, .effect = B, .param = 2}},
                 {0, 1, 2, ORDER_END}, 1, 10},
        JumpCase{"C00", {{.channel = 0, .effect = C, .param = 0}}, {0, 1, 2, ORDER_END}, 1, 0},
        JumpCase{"C10", {{.channel = 0, .effect = C, .param = 0x10}}, {0, 1, 2, ORDER_END}, 1, 10},
        JumpCase{"C1A", {{.channel = 0, .effect = C, .param = 0x1A}}, {0, 1, 2, ORDER_END}, 1, 20},
        JumpCase{"C_over_skip", {{.channel = 0, .effect = C, .param = 0x05}}, {0, ORDER_SKIP, 1, ORDER_END}, 2, 5},
        // A target past row 63 goes on with row 0 of the next entry.
        JumpCase{"C70", {{.channel = 0, .effect = C, .param = 0x70}}, {0, 1, 2, ORDER_END}, 1, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(player_flow, BreakInTheLastEntryGoesToEntryZeroAfterItsSkips) {
  play({{}, {{.row = 0, .channel = 0, .effect = C, .param = 0x12}}, {}}, {ORDER_SKIP, 0, 1, ORDER_END});
  start();
  for (int r = 0; r < 63; ++r) next_row();
  ASSERT_EQ(state.order_pos, 1);
  ASSERT_EQ(state.row, 63);
  next_row();  // row 0 of entry 2, the last: the break acts
  ASSERT_EQ(state.jump_taken, 1);
  next_row();
  EXPECT_EQ(state.order_pos, 1);
  EXPECT_EQ(state.row, 12);
}

TEST_F(player_flow, JumpActsOncePerRowAlsoUnderAPatternDelay) {
  play({{{.row = 1, .channel = 0, .effect = C, .param = 0x05},
         {.row = 1, .channel = 1, .effect = S, .param = 0xE1}}});
  start();
  next_row();
  EXPECT_EQ(state.jump_taken, 1);
  EXPECT_EQ(next_row(), 8);  // the row plays twice, then row 5 of entry 1
  EXPECT_EQ(state.order_pos, 1);
  EXPECT_EQ(state.row, 5);
  EXPECT_EQ(state.jump_taken, 0);
}

TEST_F(player_flow, SetTempoTakesZeroAsOne) {
  for (const auto& [param, tempo] : {std::pair{0x00, 1}, std::pair{0x7D, 125}}) {
    state.tempo_changed = 0;
    player::set_tempo(channel(0), static_cast<std::uint8_t>(param));
    EXPECT_EQ(state.tempo, tempo);
    EXPECT_EQ(state.tempo_changed, 1);
  }
}

TEST_F(player_flow, GlobalVolumeRefreshesEveryChannelInUse) {
  play({{{.row = 0, .channel = 0, .note = note(4, 0), .instrument = 1},
         {.row = 1, .channel = 2, .effect = V, .param = 0x20}}});
  start();
  ASSERT_EQ(channel(0).gus_volume, 223);
  next_row();
  EXPECT_EQ(state.global_volume, 0x20);
  EXPECT_EQ(channel(0).gus_volume, player::VOLUME_TABLE[31]);
  EXPECT_EQ(channel(1).volume, player::NOT_IN_USE);
  EXPECT_EQ(channel(1).gus_volume, 0);
  player::set_global_volume(channel(0), 0x50);  // above 64: held at 64
  EXPECT_EQ(state.global_volume, 64);
  EXPECT_EQ(channel(0).gus_volume, 223);
}

TEST_F(player_flow, PanFollowsS8OnlyWhenEnabled) {
  play({});
  for (const auto& [enabled, pan] : {std::pair{1, 3}, std::pair{0, 7}}) {
    state.pan_enabled = static_cast<std::uint8_t>(enabled);
    channel(0).pan = 7;
    player::EFFECT_HANDLER_TABLE[S](channel(0), 0x83);
    EXPECT_EQ(channel(0).pan, pan) << "pan_enabled " << enabled;
  }
}

// Runs `count` ticks and logs each tick on which channel 0's voice is faded
// and restarted, with the row it belongs to, and how many ticks each row took.
class player_flow_restarts : public player_flow {
 protected:
  void run(int count) {
    for (int i = 0; i < count; ++i) {
      player::tracker_tick();
      ++row_ticks[state.row];
      if (channel(0).trigger_tick == state.tick) restarts.push_back({state.row, state.tick});
    }
  }
  std::vector<std::pair<int, int>> restarts;
  int row_ticks[64] = {};
};

TEST_F(player_flow_restarts, NoteDelayStartsTheVoiceOnTickY) {
  module_.speed = 6;
  play({{{.row = 1, .channel = 0, .note = note(4, 0), .instrument = 1, .effect = S, .param = 0xD3},
         {.row = 2, .channel = 0, .note = note(4, 0), .instrument = 1, .effect = S, .param = 0xD6},
         {.row = 3, .channel = 0, .effect = S, .param = 0xD2},
         {.row = 4, .channel = 0, .note = note(4, 0), .instrument = 1}}});
  run(5 * 6);
  // SD6 at speed 6 starts nothing on row 2; SD2 without a note restarts the current sample.
  EXPECT_EQ(restarts, (std::vector<std::pair<int, int>>{{1, 3}, {3, 2}, {4, 0}}));
}

TEST_F(player_flow_restarts, PatternDelayPlaysTheRowYPlusOneTimes) {
  play({{{.row = 1, .channel = 0, .note = note(4, 0), .instrument = 1, .effect = S, .param = 0xE2},
         {.row = 1, .channel = 1, .effect = S, .param = 0xE5},
         {.row = 2, .channel = 1, .effect = S, .param = 0xE0},
         {.row = 3, .channel = 1, .effect = S, .param = 0xE1},
         {.row = 3, .channel = 2, .effect = S, .param = 0xE3}}});
  run(4 + 12 + 4 + 8 + 4);
  // The lower record's SE2 counts: three plays of row 1, each starting its note.
  EXPECT_EQ(restarts, (std::vector<std::pair<int, int>>{{1, 0}, {1, 0}, {1, 0}}));
  EXPECT_EQ(row_ticks[1], 12);
  EXPECT_EQ(row_ticks[2], 4);  // SE0 plays once
  EXPECT_EQ(row_ticks[3], 8);  // SE1 on record 1 beats SE3 on record 2
  EXPECT_EQ(row_ticks[4], 4);
}

TEST_F(player_flow, NoteCutActsAgainInEachRepetition) {
  play({{{.row = 1, .channel = 0, .note = note(4, 0), .instrument = 1, .effect = S, .param = 0xC2},
         {.row = 1, .channel = 1, .effect = S, .param = 0xE1}}});
  start();
  for (int t = 0; t < 3 + 3; ++t) player::tracker_tick();  // into row 1, through its cut on tick 2
  ASSERT_EQ(channel(0).volume, 0);
  player::set_volume(channel(0), 40);
  player::tracker_tick();  // tick 3
  player::tracker_tick();  // tick 0 of the repetition
  player::tracker_tick();  // tick 1
  EXPECT_EQ(channel(0).volume, 40);
  player::tracker_tick();  // tick 2: cut again
  EXPECT_EQ(state.tick, 2);
  EXPECT_EQ(channel(0).volume, 0);
}

}  // namespace
