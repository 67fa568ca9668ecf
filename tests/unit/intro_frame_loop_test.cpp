// The frame loop on the emulated PC with a stand-in timer: what a frame writes
// and in which order, the keyboard, and the end of the timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "intro/frame_buffers.h"
#include "intro/frame_loop.h"
#include "intro/timeline.h"
#include "intro_test_support.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/tick_count.h"

namespace intro {
namespace {

constexpr std::uint8_t ESC_MAKE = 0x01, ESC_BREAK = 0x81, A_MAKE = 0x1E;

struct Frame {
  std::uint32_t start_tick;  // tick_count when the palette began
  std::uint32_t shown_tick;  // tick_count when it was copied to video memory
  pc::Clocks shown_at;
};

// A machine in mode 13h whose frames are recorded, running run_frame_loop
// from a given tick_count.
class intro_frame_loop : public testing::Test {
 protected:
  void run(std::uint32_t first_tick, std::vector<pc::KeyEvent> keys = {}, std::ostream* trace = nullptr) {
    pc::MachineConfig config;
    config.keys = std::move(keys);
    machine = std::make_unique<pc::Machine>(config);
    machine->vga().set_mode(0x13);
    machine->vga().on_palette_start = [this](pc::Clocks) { start_tick = player::tick_count; };
    machine->on_video_copy = [this] { frames.push_back({start_tick, player::tick_count, machine->now()}); };
    platform::host::MachineBinding binding(*machine);
    player::tick_count = first_tick;
    intro_test::start_test_timer();
    machine->set_trace(trace);
    run_frame_loop();
    machine->set_trace(nullptr);
    end_tick = player::tick_count;
  }

  std::unique_ptr<pc::Machine> machine;
  std::vector<Frame> frames;
  std::uint32_t start_tick = 0, end_tick = 0;
};

TEST_F(intro_frame_loop, PaletteIsWrittenBeforeTheRetraceWaitAndTheCopyFollowsARetraceStart) {
  std::ostringstream trace;
  run(0, {{0, ESC_MAKE}}, &trace);
  ASSERT_EQ(frames.size(), 1u);
  std::vector<intro_test::PortAccess> frame_io;
  for (const auto& a : intro_test::parse_trace(trace.str())) {
    if (a.port != 0x20 && a.port != 0x40 && a.port != 0x43) frame_io.push_back(a);  // the timer's own accesses
  }
  ASSERT_GE(frame_io.size(), 1u + 384 + 2 + 1);
  EXPECT_TRUE(frame_io[0].out && frame_io[0].port == 0x3C8 && frame_io[0].value == 0);
  for (std::size_t k = 1; k <= 384; ++k) ASSERT_TRUE(frame_io[k].out && frame_io[k].port == 0x3C9) << k;
  // Then only retrace polls: bit 3 clear at least once, set at the last one.
  std::size_t k = 385;
  for (; k < frame_io.size() && frame_io[k].port == 0x3DA; ++k) ASSERT_FALSE(frame_io[k].out);
  ASSERT_GE(k, 387u);
  EXPECT_EQ(frame_io[k - 1].value & 0x08, 0x08u) << "the copy starts in a retrace";
  EXPECT_EQ(frame_io[k - 2].value & 0x08, 0x00u) << "after a poll outside it";
  EXPECT_GE(frames[0].shown_at, frame_io[k - 1].time);
  // After the copy, one read of the keyboard, and nothing else.
  ASSERT_EQ(k + 1, frame_io.size());
  EXPECT_FALSE(frame_io[k].out);
  EXPECT_EQ(frame_io[k].port, 0x60);
  EXPECT_GE(frame_io[k].time, frames[0].shown_at);
}

TEST_F(intro_frame_loop, KeysAtPort60) {
  const struct {
    const char* what;
    std::vector<pc::KeyEvent> keys;
    bool ends_after_first_frame;
  } cases[] = {
      {"ESC held from the start", {{0, ESC_MAKE}}, true},
      {"ESC released before the sample: its break code", {{0, ESC_MAKE}, {5, ESC_BREAK}}, false},
      {"another key", {{0, A_MAKE}}, false},
      {"no key at all", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frames.clear();
    run(END_TICK - 100, c.keys);  // a few frames before the end of the timeline
    if (c.ends_after_first_frame) {
      EXPECT_EQ(frames.size(), 1u);
      EXPECT_LT(end_tick, END_TICK);
    } else {
      EXPECT_GT(frames.size(), 2u);
      EXPECT_GE(end_tick, END_TICK);
    }
  }
}

TEST_F(intro_frame_loop, ESCPressedDuringTheIntroEndsItAfterThatFrame) {
  // About 3 frames in (1/70 s is 17,045 input clocks).
  run(0, {{3 * 17'045 + 5'000, ESC_MAKE}});
  EXPECT_GE(frames.size(), 3u);
  EXPECT_LE(frames.size(), 5u);
  EXPECT_LT(end_tick, 0x100u);
}

TEST_F(intro_frame_loop, TheFrameInProgressAtEndTickIsStillShown) {
  for (std::uint32_t first : {END_TICK - 1, END_TICK - 60}) {
    SCOPED_TRACE(first);
    frames.clear();
    run(first);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().start_tick, first);
    EXPECT_LT(frames.back().start_tick, END_TICK) << "the last frame began before the end";
    EXPECT_GE(end_tick, END_TICK);
    // Every earlier frame ended before END_TICK, or the loop would have stopped there.
    for (std::size_t f = 0; f + 1 < frames.size(); ++f) EXPECT_LT(frames[f + 1].start_tick, END_TICK);
  }
}

TEST_F(intro_frame_loop, AFrameStartedAtOrPastEndTickIsTheLast) {
  run(END_TICK);
  EXPECT_EQ(frames.size(), 1u);
}

TEST_F(intro_frame_loop, FramesFollowTheRetraceAt70Hz) {
  run(END_TICK - 240);  // about ten frames at 23.4 ticks per frame
  ASSERT_GE(frames.size(), 8u);
  for (std::size_t f = 1; f < frames.size(); ++f) {
    const pc::Clocks gap = frames[f].shown_at - frames[f - 1].shown_at;
    EXPECT_NEAR(static_cast<double>(gap), pc::INPUT_CLOCK_HZ / 70.0, 100.0) << "frame " << f;
  }
}

// build_frame alone, at fixed ticks (no timer): the blob test and the fade.
class intro_build_frame : public testing::Test {
 protected:
  void build(std::uint32_t tick) {
    platform::host::MachineBinding binding(machine);
    player::tick_count = tick;
    build_frame();
  }
  pc::Machine machine;
};

TEST_F(intro_build_frame, BlobSpiralFromBlobStartTickOn) {
  build(BLOB_START_TICK - 1);
  const auto zeros_before = std::count(frame_buffer, frame_buffer + SCREEN_PIXELS, 0);
  build(BLOB_START_TICK);
  const auto zeros_at = std::count(frame_buffer, frame_buffer + SCREEN_PIXELS, 0);
  if (zeros_before == 0) GTEST_SKIP() << "the embedded picture has no colour-0 pixels (not there yet?)";
  EXPECT_EQ(zeros_at, 0) << "at 6000h every colour-0 pixel shows the blob layer";
  EXPECT_GE(*std::min_element(frame_buffer, frame_buffer + SCREEN_PIXELS), 1);
}

TEST_F(intro_build_frame, PaletteFollowsTheTickReadAtTheStart) {
  build(0x4000);
  for (int e = 0; e < 128; ++e) EXPECT_EQ(machine.vga().palette()[e], (pc::DacEntry{0, 0, 0})) << e;
  build(0x4800);
  EXPECT_EQ(machine.vga().palette()[64], (pc::DacEntry{31, 31, 31}));  // 63 x 128 / 256
}

}  // namespace
}  // namespace intro
