// Pacing by the audio clock, simulated: an audio device taking frames from the
// ring in a given pattern, and an emulation that produces one retrace of the
// mix at a time through feed_and_pace, with time passing only in the
// simulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "audio_ring.h"
#include "pacer.h"

namespace realtime {
namespace {

constexpr std::uint32_t RATE_HZ = 44'100;
constexpr std::uint32_t AHEAD_FRAMES = 882;      // 20 ms
constexpr std::size_t RETRACE_FRAMES = 630;      // 1/70 s
constexpr std::size_t RING_FRAMES = 4096;
constexpr std::int64_t RUN_US = 4'000'000;
constexpr std::int64_t RETRACE_WORK_US = 150;    // the emulation's own time per retrace

std::int64_t frames_to_us(std::uint64_t frames) { return static_cast<std::int64_t>(frames * 1'000'000 / RATE_HZ); }

// When the device reads and how much.
struct Read {
  std::int64_t at_us;
  std::size_t frames;
};
// The device's next read after the previous one (index n).
using DevicePattern = std::function<Read(std::int64_t previous_us, int n)>;

Read steady(std::int64_t previous_us, int) { return {previous_us + frames_to_us(512), 512}; }

// The whole pacing buffer at once, in two reads at the same moment, at
// uneven intervals of 10 and 30 ms: on average the device's rate.
Read bursty(std::int64_t previous_us, int n) {
  if (n % 2 == 1) return {previous_us, 441};
  return {previous_us + ((n / 2) % 2 ? 30'000 : 10'000), 441};
}

// Steady, but the device stops for half a second after 1 s.
Read stalled(std::int64_t previous_us, int n) {
  Read next = steady(previous_us, n);
  if (previous_us < 1'000'000 && next.at_us >= 1'000'000) next.at_us += 500'000;
  return next;
}

struct Simulation {
  explicit Simulation(DevicePattern pattern, std::function<std::int64_t(std::int64_t)> work = nullptr)
      : pattern_(std::move(pattern)), work_(std::move(work)) {
    next_read_ = pattern_(0, 0);
  }

  // Time passes to `until`; the device reads as its pattern says.
  void advance_to(std::int64_t until) {
    while (next_read_.at_us <= until) {
      now_us = std::max(now_us, next_read_.at_us);
      std::vector<std::int16_t> out(next_read_.frames * CHANNELS);
      frames_asked += next_read_.frames;
      ring.read(out.data(), next_read_.frames);
      check_bounds();
      next_read_ = pattern_(next_read_.at_us, ++reads_);
    }
    now_us = std::max(now_us, until);
  }

  void check_bounds() {
    const std::uint64_t ahead = ring.frames_written() - ring.frames_played();
    largest_ahead = std::max(largest_ahead, ahead);
  }

  void run() {
    const std::vector<std::int16_t> retrace(RETRACE_FRAMES * CHANNELS, 1);
    const Sleep sleep = [this](Microseconds d) {
      ASSERT_GT(d.count(), 0);
      advance_to(now_us + d.count());
    };
    while (now_us < RUN_US) {
      largest_ahead = std::max<std::uint64_t>(largest_ahead,
                                              feed_and_pace(ring, pacer, retrace.data(), RETRACE_FRAMES, sleep));
      check_bounds();
      advance_to(now_us + (work_ ? work_(now_us) : RETRACE_WORK_US));
      ++retraces;
    }
  }

  DevicePattern pattern_;
  std::function<std::int64_t(std::int64_t)> work_;
  Read next_read_;
  int reads_ = 0;
  std::int64_t now_us = 0;
  AudioRing ring{RING_FRAMES};
  DeviceClock clock{ring};
  Pacer pacer{clock, RATE_HZ, AHEAD_FRAMES};
  std::uint64_t frames_asked = 0, largest_ahead = 0, retraces = 0;
};

// The bound: the pacing buffer plus the retrace produced after the last wait.
constexpr std::uint64_t BUFFER_BOUND = AHEAD_FRAMES + RETRACE_FRAMES;

struct PatternCase {
  const char* name;
  DevicePattern pattern;
  friend void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }
};

class pacer_patterns : public testing::TestWithParam<PatternCase> {};

TEST_P(pacer_patterns, BufferStaysBoundedAndNothingRunsShort) {
  Simulation sim(GetParam().pattern);
  sim.run();
  EXPECT_LE(sim.largest_ahead, BUFFER_BOUND) << "emulated time ran more than a buffer ahead of the audio clock";
  EXPECT_EQ(sim.ring.underruns(), 0u);
  // Everything the device asked for came from the emulation: it kept up with
  // the device's clock and did not fall behind it.
  EXPECT_EQ(sim.ring.frames_played(), sim.frames_asked);
  EXPECT_GE(sim.ring.frames_written(), sim.frames_asked);
}

INSTANTIATE_TEST_SUITE_P(patterns, pacer_patterns,
                         testing::Values(PatternCase{"steady", steady}, PatternCase{"bursty", bursty},
                                         PatternCase{"stalled", stalled}),
                         [](const testing::TestParamInfo<PatternCase>& p) { return std::string(p.param.name); });

TEST(pacer, StalledDeviceHoldsTheEmulation) {
  Simulation sim(stalled);
  std::uint64_t written_at_stall = 0, written_at_resume = 0;
  sim.work_ = [&](std::int64_t now) {
    if (now < 1'000'000) written_at_stall = sim.ring.frames_written();
    if (now < 1'500'000) written_at_resume = sim.ring.frames_written();
    return RETRACE_WORK_US;
  };
  sim.run();
  EXPECT_LE(written_at_resume - written_at_stall, BUFFER_BOUND) << "the emulation ran on while nothing played";
}

TEST(pacer, BusyEmulationCountsUnderrunsAndThenFollowsTheClockAgain) {
  // One retrace takes 100 ms (the machine is busy): the device runs dry.
  bool was_busy = false;
  Simulation sim(steady, [&](std::int64_t now) -> std::int64_t {
    if (now < 1'000'000 || was_busy) return RETRACE_WORK_US;
    was_busy = true;
    return 100'000;
  });
  sim.run();
  EXPECT_GT(sim.ring.underruns(), 0u);
  // About 100 ms less what was buffered, in whole device reads.
  EXPECT_GE(sim.ring.frames_missed(), 4410u - BUFFER_BOUND - 512);
  EXPECT_LE(sim.ring.frames_missed(), 4410u + 512);
  // The silence did not count as played: the emulation did not race ahead afterwards.
  EXPECT_LE(sim.largest_ahead, BUFFER_BOUND);
  EXPECT_EQ(sim.ring.frames_played() + sim.ring.frames_missed(), sim.frames_asked);
}

TEST(pacer, WallClockPacesAndDoesNotRaceAfterAStall) {
  std::int64_t now_us = 0;
  WallClock clock(RATE_HZ, [&] { return std::chrono::steady_clock::time_point(Microseconds(now_us)); });
  Pacer pacer(clock, RATE_HZ, AHEAD_FRAMES);
  const Sleep sleep = [&](Microseconds d) { now_us += d.count(); };
  std::uint64_t produced = 0;
  std::int64_t retraces_without_wait = 0, longest_run = 0;
  bool stalled_once = false;
  while (now_us < RUN_US) {
    const std::int64_t before = now_us;
    pace(pacer, produced, sleep);
    retraces_without_wait = now_us == before ? retraces_without_wait + 1 : 0;
    if (now_us > 2'000'000) longest_run = std::max(longest_run, retraces_without_wait);
    produced += RETRACE_FRAMES;
    const std::uint64_t played = clock.frames_played();
    EXPECT_LE(produced, played + BUFFER_BOUND) << "at " << now_us << " us";
    // The emulation stalls for a second at 2 s.
    if (!stalled_once && now_us >= 2'000'000) {
      stalled_once = true;
      now_us += 1'000'000;
    } else {
      now_us += RETRACE_WORK_US;
    }
  }
  // After the stall the clock starts again from the emulation's time: no
  // rush of a second's worth of retraces, and the second is lost, not made
  // up (what was ahead at the stall counts again, so up to two buffers).
  EXPECT_LE(longest_run, 3);
  const double expected = static_cast<double>(RUN_US - 1'000'000) * RATE_HZ / 1e6;
  EXPECT_GE(static_cast<double>(produced), expected);
  EXPECT_LE(static_cast<double>(produced), expected + 2 * BUFFER_BOUND + RETRACE_FRAMES);
}

}  // namespace
}  // namespace realtime
