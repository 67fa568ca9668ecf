// The frame cost model against what bench/dos/framerate.sh measured.
#include "frame_cost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace framecost {
namespace {

std::vector<std::uint8_t> our_picture() {
  std::ifstream in(std::string(KESTO_SOURCE_DIR) + "/assets/background.bin", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every pixel a literal of colours 1 and 2 in turn: the dearest picture to
// decode that the codes allow short of runs of one.
std::vector<std::uint8_t> literals_only() {
  std::vector<std::uint8_t> codes;
  for (int k = 0; k < 64'000; ++k) codes.push_back(static_cast<std::uint8_t>(1 + k % 2));
  codes.push_back(0x0C);
  codes.resize(codes.size() + 96, 0);
  return codes;
}

TEST(FrameCost, DecodeFollowsTheBenchOnOurPicture) {
  // decode_picture 48,513 and decode_over_blobs 58,386 cycles at 10000.
  const std::vector<std::uint8_t> ours = our_picture();
  ASSERT_GT(ours.size(), 96u);
  EXPECT_NEAR(decode_cycles(ours, false), 48'513, 48'513 * 0.05);
  EXPECT_NEAR(decode_cycles(ours, true), 58'386, 58'386 * 0.05);
}

TEST(FrameCost, CodesCountByKind) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> codes;
    std::uint32_t plain, over;
  } cases[] = {
      {"nothing", {}, 60, 60},
      {"two literals", {5, 0}, 66, 67},
      {"a run of 9 (3 units)", {0xC9, 4}, 70, 72},
      {"a colour-0 run of 9: copied units over the layer", {0xC9, 0}, 70, 74},
      {"a colour-0 run of 63: REP MOVSD", {0xFF, 0}, 83, 89},
      {"a run code without its value ends the codes", {0xC9}, 60, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode_cycles(c.codes, false), c.plain);
    EXPECT_EQ(decode_cycles(c.codes, true), c.over);
  }
}

TEST(FrameCost, SettingsWhereTheBenchSawFramesHold) {
  const struct {
    const char* what;
    std::uint32_t frame;
    int lowest_at_most, lowest_above;
  } cases[] = {
      {"our frames before the copies (72,000): held at 7500", 72'000, 7500, 5000},
      {"our blob frame before the copies (104,295): at 10000, not 7500", 104'295, 10000, 7500},
      {"our blob frame from the copies (63,936): at 7500", 63'936, 7500, 0},
      {"a photo decoded every frame (203,796): not at 15000", 203'796, 99'999, 15000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_LE(lowest_cycles(c.frame), c.lowest_at_most);
    EXPECT_GT(lowest_cycles(c.frame), c.lowest_above);
  }
}

TEST(FrameCost, TheCopiesCostTheSameWhateverThePicture) {
  const FrameCost ours = frame_cost(our_picture(), 154);
  const FrameCost detailed = frame_cost(literals_only(), 154);
  EXPECT_EQ(ours.with_copies, detailed.with_copies);
  EXPECT_EQ(ours.cycles_with_copies, detailed.cycles_with_copies);
  EXPECT_LE(ours.cycles_with_copies, 7500);
  EXPECT_LE(ours.cycles_decoding, 10000);
  // Decoding 64,000 literals costs more than a retrace at 10000 allows.
  EXPECT_GT(detailed.worst_decoding, 192'000u);
  EXPECT_GT(detailed.cycles_decoding, 10000);
  // The letters style as measured: our caption's frames 22,658 cycles dearer
  // from the images (whole frames 61,692 against 39,345 before the blobs).
  const FrameCost letters = frame_cost(our_picture(), 154, true);
  EXPECT_NEAR(letters.with_copies[0] - ours.with_copies[0], 61'692 - 39'345, 1'000);
  EXPECT_GT(letters.decoding[0] - ours.decoding[0], letters.with_copies[0] - ours.with_copies[0]);
  // A wider caption costs more in every phase.
  const FrameCost wide = frame_cost(our_picture(), 290);
  for (int p = 0; p < PHASE_COUNT; ++p) EXPECT_GT(wide.with_copies[p], ours.with_copies[p]) << phase_name(Phase(p));
}

TEST(FrameCost, TheOverModeAsMeasured) {
  // framerate.sh -e of over releases of a detailed photo with our caption:
  // with the copies, 39,546 cycles a frame of the full picture, 58,230 of
  // the fade-in and 98,526 in the blob phase, every retrace at 10000; with
  // one caption of 176 columns in letters (draw_caption 32,092 cycles),
  // 125,538 in the blob phase, every retrace at 10000.
  const FrameCost over = frame_cost(our_picture(), 154, false, true);
  constexpr int BLOBS = static_cast<int>(Phase::blob_spiral);
  EXPECT_NEAR(over.with_copies[BLOBS], 98'526, 2'000);
  EXPECT_NEAR(over.with_copies[static_cast<int>(Phase::full_picture)], 39'546, 1'000);
  EXPECT_NEAR(over.with_copies[static_cast<int>(Phase::fade_in)], 58'230, 2'000);
  EXPECT_EQ(over.worst_with_copies, over.with_copies[BLOBS]);
  EXPECT_LE(over.cycles_with_copies, 10000);
  const FrameCost letters = frame_cost(our_picture(), 176, true, true);
  EXPECT_NEAR(letters.with_copies[BLOBS], 125'538, 3'000);
  EXPECT_LE(letters.cycles_with_copies, 10000);
  // The letters of a caption of 300 pixels cost more than a retrace at 10000 leaves.
  EXPECT_GT(frame_cost(our_picture(), 290, true, true).cycles_with_copies, 10000);
  // Decoding composes the whole reach: dearer than the copies' shades, as
  // measured on a landscape photo's release (274,725 in the blob phase).
  EXPECT_GT(over.decoding[BLOBS], over.with_copies[BLOBS]);
}

}  // namespace
}  // namespace framecost
