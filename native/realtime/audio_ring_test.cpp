// The audio ring: frames come out as they went in, across the end of its
// storage; short reads are silence, counted as underruns only while the mix flows.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "audio_ring.h"

namespace realtime {
namespace {

// Neighbouring samples differ by one, so a lost, repeated or swapped sample shows up in a
// comparison.
std::vector<std::int16_t> counting(std::size_t frames, std::int16_t first) {
  std::vector<std::int16_t> v(frames * CHANNELS);
  std::iota(v.begin(), v.end(), first);
  return v;
}

TEST(audio_ring, FramesComeOutInOrderAcrossTheWrap) {
  AudioRing ring(100);
  std::vector<std::int16_t> all_in, all_out;
  std::int16_t next = 0;
  // Uneven writes and reads so that both sides wrap at different places.
  for (int round = 0; round < 40; ++round) {
    // Writes offer 37 to 89 frames and reads ask for 29 to 51, so the ring fills up: in round 3 it
    // holds 30 frames and takes only 70 of 76.
    const std::vector<std::int16_t> in = counting(37 + round % 5 * 13, next);
    const std::size_t taken = ring.write(in.data(), in.size() / CHANNELS);
    all_in.insert(all_in.end(), in.begin(), in.begin() + static_cast<std::ptrdiff_t>(taken * CHANNELS));
    // Counts on only by what was taken, so the accepted samples stay one unbroken sequence even
    // after a partial write.
    next = static_cast<std::int16_t>(next + taken * CHANNELS);
    EXPECT_LE(ring.frames_buffered(), 100u);
    std::vector<std::int16_t> out((29 + round % 3 * 11) * CHANNELS);
    const std::size_t got = ring.read(out.data(), out.size() / CHANNELS);
    all_out.insert(all_out.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got * CHANNELS));
  }
  // Makes sure the storage was gone round many times, so the comparison below means something.
  ASSERT_GT(all_out.size(), 2000u);
  // Frames still in the ring were written but not yet read; they are cut off before comparing.
  all_in.resize(all_out.size());
  EXPECT_EQ(all_out, all_in);
  EXPECT_EQ(ring.underruns(), 0u);
}

TEST(audio_ring, FullRingTakesOnlyWhatFits) {
  AudioRing ring(8);
  const std::vector<std::int16_t> in = counting(12, 1);
  // A full ring refuses frames rather than overwriting unread ones: 8 of 12 fit, then none.
  EXPECT_EQ(ring.write(in.data(), 12), 8u);
  EXPECT_EQ(ring.write(in.data(), 12), 0u);
  EXPECT_EQ(ring.frames_buffered(), 8u);
}

TEST(audio_ring, ShortReadsAreSilenceAndCountOnlyWhileTheMixFlows) {
  AudioRing ring(64);
  // Filled with 7 so that the zeros expected below must have been written by the read itself.
  std::vector<std::int16_t> out(16 * CHANNELS, 7);
  EXPECT_EQ(ring.read(out.data(), 16), 0u);
  EXPECT_EQ(ring.underruns(), 0u) << "before the first frame nothing is missing";
  EXPECT_EQ(out, std::vector<std::int16_t>(out.size(), 0));

  const std::vector<std::int16_t> in = counting(10, 1);
  ring.write(in.data(), 10);
  EXPECT_EQ(ring.read(out.data(), 16), 10u);
  EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + 20), in);
  // 16 frames asked less 10 delivered leaves 6 of silence, which is 12 samples.
  EXPECT_EQ(std::vector<std::int16_t>(out.begin() + 20, out.end()), std::vector<std::int16_t>(12, 0));
  EXPECT_EQ(ring.underruns(), 1u);
  EXPECT_EQ(ring.frames_missed(), 6u);
  EXPECT_EQ(ring.frames_played(), 10u) << "silence is not played time";

  ring.write(in.data(), 4);
  ring.finish();
  EXPECT_EQ(ring.read(out.data(), 16), 4u) << "what was written before the end still plays";
  EXPECT_EQ(ring.underruns(), 1u) << "the silence after the end is no underrun";
}

}  // namespace
}  // namespace realtime
