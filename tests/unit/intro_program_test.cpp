// The whole program from its entry to its exit on the emulated PC, with the
// real player playing a tiny silent module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "intro/content.h"
#include "intro/program_main.h"
#include "intro/timeline.h"
#include "intro_test_support.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/module_format.h"
#include "player/state.h"
#include "player/tick_count.h"
#include "intro/ending.h"

namespace intro {
namespace {

class intro_program : public testing::Test {
 protected:
  void SetUp() override { replace_module(module.data(), static_cast<std::uint32_t>(module.size())); }
  void TearDown() override { replace_module(nullptr, 0); }

  int run(std::vector<pc::KeyEvent> keys) {
    pc::MachineConfig config;
    config.keys = std::move(keys);
    machine = std::make_unique<pc::Machine>(config);
    machine->vga().on_palette_start = [this](pc::Clocks) { start_ticks.push_back(std::uint32_t{player::tick_count}); };
    machine->on_video_copy = [this] { ++frames_shown; };
    player::tick_count = 0x12345;  // run_intro must restart the timeline
    return platform::host::run_program(*machine, program_main);
  }

  std::vector<std::uint8_t> module = intro_test::silent_module_image();
  std::unique_ptr<pc::Machine> machine;
  std::vector<std::uint32_t> start_ticks;
  int frames_shown = 0;
};

TEST_F(intro_program, ESCHeldFromTheStartShowsOneFrameAndExitsThroughRealmode) {
  EXPECT_EQ(run({{0, 0x01}}), 0);
  EXPECT_EQ(frames_shown, 1);
  ASSERT_EQ(start_ticks.size(), 1u);
  EXPECT_LT(start_ticks[0], 0x40u) << "tick_count restarts after the player's start";
  EXPECT_EQ(machine->console(), "realmode\r\n");
  EXPECT_EQ(machine->vga().mode(), 0x03) << "text mode is back";
  // The player gave the timer back: the runtime's default handler and the BIOS rate.
  EXPECT_EQ(machine->get_vector(0xF0), (platform::FarPointer{pc::RUNTIME_CODE_SELECTOR, pc::MASTER_DEFAULT_HANDLER_OFFSET}));
  EXPECT_EQ(machine->pit().period(), 0x10000u);
}

TEST_F(intro_program, WithoutKeysTheTimelineRunsToEndTick) {
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(machine->console(), "realmode\r\n");
  ASSERT_GT(start_ticks.size(), 2000u);  // about 70 frames a second for 31.6 s
  EXPECT_LT(start_ticks.back(), END_TICK);
  EXPECT_GE(start_ticks.back() + 40, END_TICK) << "the last frame began shortly before the end";
  EXPECT_GE(player::tick_count, END_TICK);
  EXPECT_TRUE(std::is_sorted(start_ticks.begin(), start_ticks.end()));
}

// A release's ending: at end_tick the picture and the card's volume fall
// together, evenly, to black and silence over fade_out_ticks, then the
// program ends with its exit line.
TEST(intro_ending, LevelsFallEvenlyFromTheEndTick) {
  block::Settings s = block::OUR_SETTINGS;
  s.end_tick = 0x8000;
  s.fade_out_ticks = 0x1000;
  const struct {
    std::uint32_t tick;
    std::uint8_t level;
    bool over;
  } cases[] = {{0, 255, false},      {0x7FFF, 255, false}, {0x8000, 255, false}, {0x8800, 127, false},
               {0x8FFF, 0, false},   {0x9000, 0, true},    {0xFFFFFFFF, 0, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(ending_level(c.tick, s), c.level) << std::hex << c.tick;
    EXPECT_EQ(ending_over(c.tick, s), c.over) << std::hex << c.tick;
  }
  // A fade-out too long for 32-bit products keeps falling evenly.
  s.end_tick = 0;
  s.fade_out_ticks = 0xF0000000;
  EXPECT_EQ(ending_level(0x78000000, s), 127);
  EXPECT_EQ(ending_level(0xEFFFFFFF, s), 0);
  // Ours: no fade-out, the end at today's END_TICK.
  EXPECT_EQ(ending_level(0xFFFFFFFF, block::OUR_SETTINGS), 255);
  EXPECT_FALSE(ending_over(END_TICK - 1, block::OUR_SETTINGS));
  EXPECT_TRUE(ending_over(END_TICK, block::OUR_SETTINGS));
}

TEST(intro_ending, PictureAndMusicFadeOutTogetherThenTheProgramEnds) {
  const std::vector<std::uint8_t> module = intro_test::silent_module_image();
  Content c = *builtin_content();
  c.module = module.data();
  c.module_bytes = static_cast<std::uint32_t>(module.size());
  c.settings.end_tick = 0x6800;  // into the blob spiral
  c.settings.fade_out_ticks = 0x1400;
  c.exit_line = "the end";
  give_content(&c);
  pc::Machine machine;
  std::vector<std::pair<std::uint32_t, int>> brightness;  // tick, DAC entry 64's red as the frame was shown
  machine.vga().on_palette_start = [&](pc::Clocks) { brightness.push_back({player::tick_count, -1}); };
  std::vector<std::uint16_t> volumes;
  machine.on_video_copy = [&] {
    brightness.back().second = machine.vga().palette()[64].red;  // the blob ramp's white
    volumes.push_back(player::state.master_volume);
  };
  const int code = platform::host::run_program(machine, program_main);
  give_content(nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(machine.console(), "the end\r\n");
  ASSERT_GT(brightness.size(), 100u);
  const std::uint32_t end = c.settings.end_tick + c.settings.fade_out_ticks;
  EXPECT_GE(player::tick_count, end);
  EXPECT_LT(brightness.back().first, end) << "the last frame began before the fade-out's end";
  int previous = 64;
  std::uint16_t previous_volume = 255;
  for (std::size_t k = 0; k < brightness.size(); ++k) {
    const auto [tick, level] = brightness[k];
    if (tick < c.settings.end_tick) {
      EXPECT_EQ(volumes[k], 255) << std::hex << tick;
      continue;
    }
    EXPECT_EQ(level, 63 * ending_level(tick, c.settings) / 256) << std::hex << tick;
    EXPECT_LE(level, previous) << "the picture only darkens in the fade-out";
    EXPECT_LE(volumes[k], previous_volume) << "the music only falls in the fade-out";
    previous = level;
    previous_volume = volumes[k];
  }
  EXPECT_LE(brightness.back().second, 1) << "black at the end";
  EXPECT_LE(volumes.back(), 3u) << "silent at the end";
}

}  // namespace
}  // namespace intro
