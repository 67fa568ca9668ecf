// load_module: records, channel map, instrument slots, order table with shared
// pattern copies, and what reaches the card's memory with and without sound.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "module_builder.h"

namespace {

using namespace player_test;
using player::state;

// The constructor passes a card of dram_kb on to PlayerFixture: 1024 KB by default, while a
// derived fixture can ask for less to make a module too big for its card.
class player_loader : public PlayerFixture {
 protected:
  explicit player_loader(std::uint32_t dram_kb = 1024) : PlayerFixture(card_with(dram_kb)) {}

  // Writes to the card's DRAM data port (3X7) in a port trace.
  static int dram_writes(const std::string& trace) {
    int count = 0;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
      // A trace line counts once at most. The spaces on both sides keep a longer number that
      // contains 347 from matching.
      if (line.find(" out 347 ") != std::string::npos) ++count;
    }
    return count;
  }
};

TEST_F(player_loader, RepeatedPatternSharesOneCopyAndMarkersStay) {
  ModuleBuilder module;
  module.patterns = {{{.row = 0, .channel = 0, .note = note(4, 0), .instrument = 1}},
                     {{.row = 5, .channel = 1, .volume = 20}}};
  module.orders = {0, ORDER_SKIP, 1, 0, ORDER_END};
  load(module);
  // The expected offsets come from packing the same patterns here, so the test holds whatever size
  // pack gives: pattern 1 must start right where pattern 0's packed bytes end.
  const auto first = ModuleBuilder::pack(module.patterns[0]);
  const auto second = ModuleBuilder::pack(module.patterns[1]);
  EXPECT_EQ(state.order_table[0], 0u);
  EXPECT_EQ(state.order_table[1], player::ORDER_SKIP);
  EXPECT_EQ(state.order_table[2], first.size());
  EXPECT_EQ(state.order_table[3], 0u);
  EXPECT_EQ(state.order_table[4], player::ORDER_END);
  EXPECT_EQ(state.pattern_area, pattern_area_.data());
  EXPECT_EQ(std::memcmp(pattern_area_.data(), first.data(), first.size()), 0);
  EXPECT_EQ(std::memcmp(pattern_area_.data() + first.size(), second.data(), second.size()), 0);
  // Nothing behind the two copies: the repeat was not copied again.
  const std::size_t used = first.size() + second.size();
  // A second copy of pattern 0 would start at `used` and fill first.size() bytes, so just that
  // stretch is checked. This relies on the area being zero before the load.
  for (std::size_t i = used; i < used + first.size(); ++i) ASSERT_EQ(pattern_area_[i], 0) << "byte " << i;
}

TEST_F(player_loader, ChannelMapSendsUnplayedChannelsToTheDiscardRecord) {
  ModuleBuilder module;  // 4 playing records
  // The high byte of a setting names the record and the low byte the pan. 0xFF names no record, so
  // channels not set below must end up on the discard record.
  for (std::uint16_t& w : module.channel_settings) w = 0xFF05;
  module.channel_settings[0] = 0x0003;  // record 0, pan 3
  module.channel_settings[3] = 0x0109;  // record 1, pan 9 ...
  module.channel_settings[4] = 0x010C;  // ... and again: the later pan wins
  module.channel_settings[5] = 0x0502;  // record 5 is past channel_count
  module.channel_settings[6] = 0x2002;  // no such record at all
  load(module);
  player::ChannelState* discard = &state.channels[player::DISCARD_RECORD];
  EXPECT_EQ(state.channel_map[0], &state.channels[0]);
  EXPECT_EQ(state.channel_map[3], &state.channels[1]);
  EXPECT_EQ(state.channel_map[4], &state.channels[1]);
  // Channels 1, 2 and 31 keep the 0xFF setting. Channel 6 asks for record 0x20 = 32, one past the
  // last record tested here, 31.
  for (int i : {1, 2, 6, 31}) EXPECT_EQ(state.channel_map[i], discard) << "module channel " << i;
  // A record past channel_count takes the channel and its pan but is never played.
  EXPECT_EQ(state.channel_map[5], &state.channels[5]);
  EXPECT_EQ(state.channels[5].pan, 2);
  EXPECT_EQ(state.channels[0].pan, 3);
  EXPECT_EQ(state.channels[1].pan, 12);
  // Records 2 and 3 are below channel_count but no setting names them, and 31 is past it. None may
  // look playable, so both pan and volume must hold the marker.
  for (int r : {2, 3, 31}) {
    EXPECT_EQ(state.channels[r].pan, player::NOT_IN_USE) << "record " << r;
    EXPECT_EQ(state.channels[r].volume, player::NOT_IN_USE) << "record " << r;
  }
}

TEST_F(player_loader, InstrumentSlotsAndTheSilentDefault) {
  ModuleBuilder module;
  // The builder already holds one instrument, so this one lands in slot 1. volume_and_loop is
  // split on load: bit 7 becomes loop_enabled and the low bits the volume, 40.
  module.instruments.push_back({.rate_constant = 0x12345, .sample_start = 0x20000, .loop_start = 0x20200,
                                .loop_end = 0x205FF, .volume_and_loop = 0x80 | 40});
  load(module);
  const player::InstrumentSlot& looped = state.instruments[1];
  EXPECT_EQ(looped.rate_constant, 0x12345u);
  EXPECT_EQ(looped.sample_start, 0x20000u);
  EXPECT_EQ(looped.loop_start, 0x20200u);
  EXPECT_EQ(looped.loop_end, 0x205FFu);
  EXPECT_EQ(looped.default_volume, 40);
  EXPECT_EQ(looped.loop_enabled, 1);
  EXPECT_EQ(state.instruments[0].loop_enabled, 0);
  // Slots without an instrument still need a valid place to play from. Addresses carry 9 fraction
  // bits, so 0x4000 >> 9 = 32 and 0x41FF >> 9 = 32: the voice stays on DRAM byte 32, inside the
  // area the loader zeroes.
  for (int k : {2, 99, 127}) {
    const player::InstrumentSlot& slot = state.instruments[k];
    EXPECT_EQ(slot.sample_start, 0x4000u) << "slot " << k;
    EXPECT_EQ(slot.loop_start, 0x4000u);
    EXPECT_EQ(slot.loop_end, 0x41FFu);
    EXPECT_EQ(slot.rate_constant, 0u);
    EXPECT_EQ(slot.loop_enabled, 0);
    EXPECT_EQ(slot.default_volume, 0);
  }
}

TEST_F(player_loader, HeaderGlobalsAndStartingPosition) {
  ModuleBuilder module;
  module.channel_count = 6;
  module.tempo = 125;
  module.speed = 3;
  module.global_volume = 80;  // above 64: taken as 64
  module.flags = player::flag::PAN_LOCK;
  load(module);
  EXPECT_EQ(state.channel_count, 6u);
  EXPECT_EQ(state.tempo, 125);
  EXPECT_EQ(state.speed, 3);
  EXPECT_EQ(state.global_volume, 64);
  EXPECT_EQ(state.pan_enabled, 0);
  EXPECT_EQ(state.mod_effects, 0);  // the pan lock bit alone
  // The position stands one before order 0, and both countdowns are at 1, so a single decrement
  // uses them up.
  EXPECT_EQ(state.row, 63);
  EXPECT_EQ(state.order_pos, -1);
  EXPECT_EQ(state.speed_countdown, 1);
  EXPECT_EQ(state.subtick_countdown, 1);
  EXPECT_EQ(state.pattern_delay, player::NO_PATTERN_DELAY);
  EXPECT_EQ(state.vibrato_waveform, state.waveform_tables[0]);
  EXPECT_EQ(state.tremolo_waveform, state.waveform_tables[0]);
  EXPECT_EQ(state.timer_hook, nullptr);
  // Entry 95 is the last of the table, and 113 is the period at which upward slides are held.
  EXPECT_EQ(state.period_table[95], 113u);
}

TEST_F(player_loader, RestAreaIsZeroedAndSamplesUploadedToTheirAddresses) {
  ModuleBuilder module;
  module.instruments[0].data = {5, 3, 0xFF, 0x10, 7};
  // Detection and loading are separate calls here so that the trace, attached between them, holds
  // the writes of the load alone.
  detect_card();
  ASSERT_GT(gus::card.gus_dram_banks, 0);
  // Filling the area with 0xAA first makes the later zeros proof that the load wrote them, not
  // that the memory happened to start out clear.
  for (std::uint32_t a = 32; a < 64; ++a) {
    gus::gus_set_dram_address(a);
    gus::gus_write_dram(0xAA);
  }
  std::ostringstream trace;
  machine_.set_trace(&trace);
  load_body(module);
  // The stream is local while the machine belongs to the fixture, so the trace is detached before
  // the stream goes out of scope.
  machine_.set_trace(nullptr);
  EXPECT_EQ(state.silent_mode, 0);
  for (std::uint32_t a = 32; a < 64; ++a) ASSERT_EQ(machine_.gus()->dram(a), 0) << "DRAM " << a;
  // The delta-coded bytes land at sample_start >> 9 = 64, one running sum per byte.
  const auto& data = module.instruments[0].data;
  // Only differences between neighbours are checked, so the sum's starting value is left open. The
  // cast takes them modulo 256: if the sums run 5, 8, 7, then 7 - 8 = -1 matches the delta 0xFF.
  for (std::size_t i = 1; i < data.size(); ++i) {
    EXPECT_EQ(static_cast<std::uint8_t>(machine_.gus()->dram(static_cast<std::uint32_t>(64 + i)) - machine_.gus()->dram(static_cast<std::uint32_t>(63 + i))), data[i]);
  }
  // The total must be exact: 32 zeroed bytes plus 5 sample bytes make 37, so a stray write
  // elsewhere in DRAM fails too.
  EXPECT_EQ(dram_writes(trace.str()), 32 + static_cast<int>(data.size()));
}

// A card with 256 KB for a module that needs 2 banks plays silently.
class player_loader_small_card : public player_loader {
 protected:
  player_loader_small_card() : player_loader(256) {}
};

TEST_F(player_loader_small_card, SilentModeBuildsTheSameRecordsAndWritesNoCardMemory) {
  ModuleBuilder module;
  module.dram_needed = 2;
  module.patterns = {{{.row = 0, .channel = 0, .note = note(4, 0), .instrument = 1}},
                     {{.row = 1, .channel = 2, .note = note(5, 3), .instrument = 1}}};
  module.orders = {0, 1, 0, ORDER_END};
  detect_card();
  std::ostringstream trace;
  machine_.set_trace(&trace);
  load_body(module);
  machine_.set_trace(nullptr);
  // The card was found and has its one bank, so silent mode comes from the module's need for 2
  // banks and not from a failed detection.
  EXPECT_EQ(gus::card.gus_dram_banks, 1);
  EXPECT_EQ(state.silent_mode, 1);
  EXPECT_EQ(dram_writes(trace.str()), 0);
  // The state is a global that the second load overwrites, so the silent result is kept by value.
  const player::PlayerState silent = state;
  const std::vector<std::uint8_t> silent_patterns = pattern_area_;

  // Both the state and the pattern area are cleared, or a second load that left something out
  // would still compare equal through leftovers of the first.
  state = player::PlayerState{};
  std::fill(pattern_area_.begin(), pattern_area_.end(), 0);
  module.dram_needed = 1;
  load(module);
  EXPECT_EQ(state.silent_mode, 0);
  EXPECT_EQ(std::memcmp(silent.order_table, state.order_table, sizeof state.order_table), 0);
  EXPECT_EQ(std::memcmp(silent.instruments, state.instruments, sizeof state.instruments), 0);
  EXPECT_EQ(std::memcmp(silent.channels, state.channels, sizeof state.channels), 0);
  // Comparing raw pointers works because the map of both loads points into the global state's
  // channels; copying the state to `silent` does not redirect them.
  EXPECT_EQ(std::memcmp(silent.channel_map, state.channel_map, sizeof state.channel_map), 0);
  EXPECT_EQ(silent_patterns, pattern_area_);
}

}  // namespace
