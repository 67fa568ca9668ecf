// The timer interrupt's schedule, timer programming and the host interface,
// run through the real interrupt path of the emulated PC.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "module_builder.h"
#include "player/player.h"

namespace {

using namespace player_test;
using player::state;

// What the TimerHook sees at each interrupt (it runs after the tick or voice update).
struct Seen {
  std::uint8_t subtick_countdown, tick, row;
  int order_pos;
};
std::vector<Seen> seen;
void record() {
  seen.push_back({state.subtick_countdown, state.tick, state.row, state.order_pos});
  player::tick_count = player::tick_count + 1;
}

class player_clock : public PlayerFixture {
 protected:
  player_clock() { seen.clear(); }

  void start(const ModuleBuilder& module) {
    image_ = module.image();
    player::player_start(image_.data(), static_cast<std::uint32_t>(image_.size()), scratch_.data(),
                         pattern_area_.data());
  }
  // Lets time pass in steps shorter than one timer period, so no request is merged.
  void pass_interrupts(std::size_t count) {
    for (int guard = 0; seen.size() < count && guard < 1'000'000; ++guard) machine_.advance(64);
  }
  // Interrupt numbers (from 0) at which a tracker tick ran.
  std::vector<std::size_t> tracker_ticks() const {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i].subtick_countdown == 0) at.push_back(i);
    }
    return at;
  }

  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> scratch_ = std::vector<std::uint8_t>(1 << 16);
};

// Timer writes in a port trace: each control word 36h to 43h with the count written after it.
std::vector<std::uint32_t> timer_counts(const std::string& trace) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const std::string access = line.substr(line.find(' ') + 1);
    if (access.rfind("out 40 ", 0) == 0 || access.rfind("out 43 ", 0) == 0) lines.push_back(access);
  }
  std::vector<std::uint32_t> counts;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i] != "out 43 36 b") continue;
    EXPECT_EQ(lines[i + 1].substr(0, 7), "out 40 ");
    EXPECT_EQ(lines[i + 2].substr(0, 7), "out 40 ");
    const auto low = std::stoul(lines[i + 1].substr(7, 2), nullptr, 16);
    const auto high = std::stoul(lines[i + 2].substr(7, 2), nullptr, 16);
    counts.push_back(static_cast<std::uint32_t>(low | high << 8));
  }
  return counts;
}

int eois(const std::string& trace) {
  int count = 0;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" out 20 20 b") != std::string::npos) ++count;
  }
  return count;
}

TEST_F(player_clock, TrackerTickThenVoiceUpdateThenThirtyIdleInterrupts) {
  start(ModuleBuilder{});
  player::set_timer_hook(record);
  pass_interrupts(70);
  ASSERT_GE(seen.size(), 70u);
  EXPECT_EQ(seen[0].subtick_countdown, 0);  // tracker tick: row 0 of entry 0 decoded
  EXPECT_EQ(seen[0].row, 0);
  EXPECT_EQ(seen[0].order_pos, 0);
  EXPECT_EQ(seen[0].tick, 0);
  EXPECT_EQ(seen[1].subtick_countdown, 31);  // voice update, same tick
  EXPECT_EQ(seen[1].tick, 0);
  for (std::size_t i = 2; i < 32; ++i) EXPECT_EQ(seen[i].subtick_countdown, 32 - i) << "interrupt " << i;
  EXPECT_EQ(seen[32].tick, 1);
  EXPECT_EQ(tracker_ticks(), (std::vector<std::size_t>{0, 32, 64}));
}

TEST_F(player_clock, TickThatStartsWithAReprogrammingLasts33Interrupts) {
  ModuleBuilder module;
  module.patterns[0] = {{.row = 0, .channel = 0, .effect = 20, .param = 0x80}};  // T on every tick of row 0
  std::ostringstream trace;
  machine_.set_trace(&trace);
  start(module);
  player::set_timer_hook(record);
  pass_interrupts(32 + 4 * 33 + 1);
  // Row 0 (4 ticks) reprograms on each of its voice updates; row 1 is back to 32.
  EXPECT_EQ(tracker_ticks(), (std::vector<std::size_t>{0, 33, 66, 99, 132, 164}));
  EXPECT_EQ(seen[1].subtick_countdown, 32);
  EXPECT_EQ(timer_counts(trace.str()), (std::vector<std::uint32_t>{728, 728, 728, 728, 728}));
}

struct TempoCase {
  std::uint8_t tempo;
  std::uint16_t count;
};
void PrintTo(const TempoCase& c, std::ostream* os) { *os << "tempo " << int{c.tempo}; }
class player_timer_count : public player_clock, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(player_timer_count, ProgramsChannelZeroForTheModuleTempo) {
  ModuleBuilder module;
  module.tempo = GetParam().tempo;
  std::ostringstream trace;
  machine_.set_trace(&trace);
  start(module);
  EXPECT_EQ(timer_counts(trace.str()), std::vector<std::uint32_t>{GetParam().count});
  EXPECT_EQ(machine_.pit().count(), GetParam().count);
  EXPECT_EQ(machine_.pit().mode(), 3);
}

// Tempo 1 gives 93,217, more than 16 bits hold: count 0 (65,536), the slowest rate.
INSTANTIATE_TEST_SUITE_P(player, player_timer_count,
                         ::testing::Values(TempoCase{128, 728}, TempoCase{125, 745}, TempoCase{255, 365},
                                           TempoCase{1, 0}));

TEST_F(player_clock, StopPutsTheVectorBackAndTheTimerAtCountZero) {
  const platform::FarPointer before = platform::get_vector(0xF0);
  start(ModuleBuilder{});
  EXPECT_NE(platform::get_vector(0xF0), before);
  EXPECT_TRUE(platform::interrupts_enabled());
  for (int i = 0; i < 100; ++i) machine_.advance(64);
  std::ostringstream trace;
  machine_.set_trace(&trace);
  player::player_stop();
  machine_.set_trace(nullptr);
  EXPECT_EQ(platform::get_vector(0xF0), before);
  EXPECT_EQ(timer_counts(trace.str()), std::vector<std::uint32_t>{0});
  EXPECT_EQ(machine_.pit().count(), 0);
  EXPECT_TRUE(platform::interrupts_enabled());
  const std::uint32_t ticks = player::tick_count;
  machine_.advance(200'000);
  EXPECT_EQ(player::tick_count, ticks);  // the runtime's default handler drops IRQ 0 again
}

TEST_F(player_clock, TickCountAdvancesOncePerInterruptAndNeverWithInterruptsDisabled) {
  std::ostringstream trace;
  machine_.set_trace(&trace);
  start(ModuleBuilder{});
  for (int i = 0; i < 2000; ++i) machine_.advance(64);  // about 175 interrupts at count 728
  EXPECT_GT(player::tick_count, 100u);
  EXPECT_EQ(player::tick_count, static_cast<std::uint32_t>(eois(trace.str())));

  platform::disable_interrupts();
  const std::uint32_t ticks = player::tick_count;
  for (int i = 0; i < 200; ++i) machine_.advance(64);
  EXPECT_EQ(player::tick_count, ticks);
  platform::enable_interrupts();  // the requests that fell due meanwhile wait as one
  EXPECT_EQ(player::tick_count, ticks + 1);
}

TEST_F(player_clock, MasterVolumeRefreshesChannelsInUseOnly) {
  ModuleBuilder module;
  module.patterns[0] = {{.row = 0, .channel = 0, .note = note(4, 0), .instrument = 1}};
  start(module);
  pass_interrupts(0);
  machine_.advance(800);  // the first tracker tick decodes row 0
  ASSERT_EQ(state.channels[0].volume, 64);
  EXPECT_EQ(state.channels[0].gus_volume, 223);
  player::set_master_volume(0);
  EXPECT_EQ(state.master_volume, 0);
  EXPECT_EQ(state.channels[0].gus_volume, 15);
  EXPECT_EQ(state.channels[1].volume, player::NOT_IN_USE);
  EXPECT_EQ(state.channels[1].gus_volume, 0);
}

// A processor exception while the music plays ends the DOS program without
// player_stop: the clean-up the player leaves with the platform must put
// DOS's timer rate back and silence the card.
class player_fault_cleanup : public PlayerFixture {
 protected:
  player_fault_cleanup() : PlayerFixture(card_with(256)) {}

  // The player started on two notes, both sounding.
  void start_sounding() {
    ModuleBuilder module;
    module.patterns[0].push_back({.row = 0, .channel = 0, .note = note(4, 0), .instrument = 1});
    module.patterns[0].push_back({.row = 0, .channel = 3, .note = note(5, 0), .instrument = 1});
    image_ = module.image();
    player::player_start(image_.data(), static_cast<std::uint32_t>(image_.size()), scratch_.data(),
                         pattern_area_.data());
    const pc::GusCard& card = *machine_.gus();
    for (int guard = 0; !card.voice(3).playing() && guard < 100'000; ++guard) machine_.advance(64);
    ASSERT_TRUE(card.voice(0).playing() && card.voice(3).playing());
  }

  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> scratch_ = std::vector<std::uint8_t>(1 << 16);
};

TEST_F(player_fault_cleanup, GivesTheTimerRateBackAndSilencesEveryVoice) {
  ASSERT_NO_FATAL_FAILURE(start_sounding());
  const pc::GusCard& card = *machine_.gus();
  ASSERT_NE(machine_.pit().count(), 0);

  const platform::FaultCleanup cleanup = platform::host::fault_cleanup();
  ASSERT_NE(cleanup, nullptr);
  platform::disable_interrupts();  // as the exception entry runs it
  std::ostringstream trace;
  machine_.set_trace(&trace);
  cleanup();
  machine_.set_trace(nullptr);
  EXPECT_EQ(timer_counts(trace.str()), std::vector<std::uint32_t>{0});
  EXPECT_EQ(machine_.pit().count(), 0);
  for (int v = 0; v < 32; ++v) {
    EXPECT_FALSE(card.voice(v).playing()) << "voice " << v;
    EXPECT_EQ(card.voice(v).volume, 0) << "voice " << v;
  }

  player::player_stop();
  EXPECT_EQ(platform::host::fault_cleanup(), nullptr) << "nothing to give back after player_stop";
}

// Where the clean-up cannot run (the VCPI server refuses the switch back), the
// runtime makes the port writes registered with it, from real mode: they
// alone must silence the card for good.
TEST_F(player_fault_cleanup, ItsPortWritesAloneSilenceTheCard) {
  ASSERT_NO_FATAL_FAILURE(start_sounding());
  const pc::GusCard& card = *machine_.gus();

  const platform::PortWriteList writes = platform::host::fault_port_writes();
  ASSERT_NE(writes.count, 0u);
  platform::disable_interrupts();  // as on the runtime's way out
  for (std::size_t k = 0; k < writes.count; ++k) machine_.out8(writes.writes[k].port, writes.writes[k].value);
  machine_.advance(pc::INPUT_CLOCK_HZ / 10);
  const std::uint64_t sounded = card.sounding_frames();
  machine_.advance(pc::INPUT_CLOCK_HZ / 10);
  EXPECT_EQ(card.sounding_frames(), sounded) << "the card still sounds";
  for (int v = 0; v < 32; ++v) EXPECT_FALSE(card.voice(v).playing()) << "voice " << v;

  platform::enable_interrupts();
  player::player_stop();
  EXPECT_EQ(platform::host::fault_port_writes().count, 0u) << "nothing to write after player_stop";
}

TEST_F(player_clock, WithoutACardNoPortWritesAreLeftForTheWayOut) {
  start(ModuleBuilder{});
  EXPECT_NE(platform::host::fault_cleanup(), nullptr);
  EXPECT_EQ(platform::host::fault_port_writes().count, 0u);
}

}  // namespace
