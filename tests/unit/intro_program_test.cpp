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
#include "player/tick_count.h"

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

}  // namespace
}  // namespace intro
