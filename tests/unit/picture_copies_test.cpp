// The frame built from the kept copies (the picture, the blob base, the
// colour-0 mask) against the frame decoded from the codes with the blob
// layer composed behind it, on our picture and on pictures of every kind of
// detail, in each phase and where the blobs reach past the bottom row.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "intro/blobs.h"
#include "intro/embedded_assets.h"
#include "intro/frame_buffers.h"
#include "intro/picture.h"
#include "intro/picture_copies.h"
#include "intro/timeline.h"
#include "player/tick_count.h"

namespace intro {
namespace {

std::vector<std::uint8_t> embedded_picture() {
  return {assets::background_picture, assets::background_picture + assets::background_picture_size};
}

// Literals and runs of random colours, colour 0 among them with the given
// share, until 64,000 pixels; then the marker and a palette.
std::vector<std::uint8_t> random_picture(unsigned seed, int zero_percent, int max_run) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> codes;
  std::uint32_t pixels = 0;
  while (pixels < SCREEN_PIXELS) {
    const auto value = static_cast<std::uint8_t>(static_cast<int>(random() % 100) < zero_percent ? 0 : 1 + random() % 12);
    const std::uint32_t length = std::min<std::uint32_t>(1 + static_cast<std::uint32_t>(random() % static_cast<unsigned>(max_run)), SCREEN_PIXELS - pixels);
    if (length == 1 && random() % 2 == 0) {
      codes.push_back(value);
    } else {
      codes.insert(codes.end(), {static_cast<std::uint8_t>(0xC0 + length), value});
    }
    pixels += length;
  }
  codes.push_back(PICTURE_MARKER);
  codes.resize(codes.size() + PICTURE_PALETTE_BYTES, 0x80);
  return codes;
}

// Every pixel colour 0: the blobs' sums everywhere.
std::vector<std::uint8_t> blank_picture() {
  std::vector<std::uint8_t> codes;
  for (std::uint32_t pixels = 0; pixels < SCREEN_PIXELS; pixels += 50) codes.insert(codes.end(), {0xC0 + 50, 0});
  codes.push_back(PICTURE_MARKER);
  codes.resize(codes.size() + PICTURE_PALETTE_BYTES, 0xFF);
  return codes;
}

std::vector<std::uint8_t> frame_of_decode(const std::vector<std::uint8_t>& picture, std::uint32_t tick) {
  player::tick_count = tick;
  decode_picture_codes(picture.data(), static_cast<std::uint32_t>(picture.size()), frame_buffer);
  if (tick >= BLOB_START_TICK) {
    draw_blobs();
    compose_blobs();
  }
  return {frame_buffer, frame_buffer + SCREEN_PIXELS};
}

std::vector<std::uint8_t> frame_of_copies(std::uint32_t tick) {
  player::tick_count = tick;
  if (tick >= BLOB_START_TICK) {
    copy_blob_base();
    add_blobs_behind();
  } else {
    copy_picture();
  }
  return {frame_buffer, frame_buffer + SCREEN_PIXELS};
}

TEST(PictureCopies, GiveTheDecodedFrameInEveryPhase) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> picture;
  } pictures[] = {
      {"ours", embedded_picture()},
      {"a photo's detail: runs of 1 to 3, a third colour 0", random_picture(1, 33, 3)},
      {"long runs, mostly colour 0", random_picture(2, 80, 63)},
      {"every pixel colour 0", blank_picture()},
  };
  // Before the blobs, the first blob frame, the highest blob, the last
  // frame, and past the steps whose sums are proven, where the additions go
  // a byte at a time.
  constexpr std::uint32_t ticks[] = {0,      0x4800, BLOB_START_TICK, 0x8000, 0xCA7F,
                                     (BLOB_PROVEN_LAST_STEP << BLOB_TICK_SHIFT) | 0x3F,
                                     (BLOB_PROVEN_LAST_STEP + 1) << BLOB_TICK_SHIFT, 0xFFFFFFC0};
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.what);
    for (const std::uint32_t tick : ticks) {
      SCOPED_TRACE(tick);
      const std::vector<std::uint8_t> decoded = frame_of_decode(p.picture, tick);
      ASSERT_TRUE(prepare_picture_copies(p.picture.data(), static_cast<std::uint32_t>(p.picture.size())));
      EXPECT_EQ(frame_of_copies(tick), decoded);
    }
  }
}

TEST(PictureCopies, ReachBelowTheLastRowIsCut) {
  // Find a tick at which blob 25 reaches below row 199, and check that the
  // frame is still the composed one there.
  std::uint32_t tick = BLOB_START_TICK;
  while (blob_corner(tick, BLOB_COUNT).row + BLOB_SIZE <= SCREEN_HEIGHT) tick += 64;
  ASSERT_LT(tick, END_TICK);
  const std::vector<std::uint8_t> picture = blank_picture();
  const std::vector<std::uint8_t> decoded = frame_of_decode(picture, tick);
  ASSERT_TRUE(prepare_picture_copies(picture.data(), static_cast<std::uint32_t>(picture.size())));
  EXPECT_EQ(frame_of_copies(tick), decoded);
}

// The over mode: decoded with the layer composed over the whole reach,
// against the copies (the picture, and the base with the sprites' sums
// shaded), frame after frame from one preparation, so each frame also finds
// the sums the last one left at zero. Sprites other than ours take the
// checked additions: sums that pass 7Fh, or wrap past FFh, take the byte by
// byte additions and the layer's own arithmetic.
TEST(PictureCopies, GiveTheOverModesFrameInEveryPhase) {
  std::vector<std::uint8_t> heavy(BLOB_SIZE * BLOB_SIZE, 0x08);  // sums past 7Fh near the centre
  std::vector<std::uint8_t> wrapping(BLOB_SIZE * BLOB_SIZE, 0x30);
  wrapping[5 * BLOB_SIZE + 7] = 0xFF;
  std::vector<std::uint8_t> ring(BLOB_SIZE * BLOB_SIZE, 0);  // rows with gaps, columns 0 and 31
  for (int r = 0; r < BLOB_SIZE; ++r) ring[r * BLOB_SIZE] = ring[r * BLOB_SIZE + BLOB_SIZE - 1] = 0x1C;
  const struct {
    const char* what;
    std::vector<std::uint8_t> picture;
    const std::uint8_t* sprite;  // nullptr: the content's (ours)
  } cases[] = {
      {"a photo's detail: runs of 1 to 3, a third colour 0", random_picture(3, 33, 3), nullptr},
      {"long runs", random_picture(4, 10, 63), nullptr},
      {"every pixel colour 0", blank_picture(), nullptr},
      {"sums past 7Fh", random_picture(6, 20, 5), heavy.data()},
      {"sums wrapping past FFh", random_picture(7, 20, 5), wrapping.data()},
      {"a sprite of its outer columns", random_picture(8, 20, 5), ring.data()},
  };
  constexpr std::uint32_t ticks[] = {0, BLOB_START_TICK, 0x8000, 0x8010, 0xCA7F,
                                     (BLOB_PROVEN_LAST_STEP + 1) << BLOB_TICK_SHIFT, 0xFFFFFFC0, 0x9A40};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto size = static_cast<std::uint32_t>(c.picture.size());
    std::vector<std::vector<std::uint8_t>> decoded;
    for (const std::uint32_t tick : ticks) {
      player::tick_count = tick;
      decode_picture_codes(c.picture.data(), size, frame_buffer);
      if (tick >= BLOB_START_TICK) {
        c.sprite != nullptr ? draw_blobs_with(c.sprite) : draw_blobs();
        compose_blobs_over();
      }
      decoded.emplace_back(frame_buffer, frame_buffer + SCREEN_PIXELS);
    }
    ASSERT_TRUE(prepare_picture_copies(c.picture.data(), size));
    ASSERT_TRUE(prepare_over_base());
    for (std::size_t k = 0; k < std::size(ticks); ++k) {
      SCOPED_TRACE(ticks[k]);
      player::tick_count = ticks[k];
      if (ticks[k] >= BLOB_START_TICK) {
        copy_over_base();
        c.sprite != nullptr ? add_blobs_over_with(c.sprite) : add_blobs_over();
      } else {
        copy_picture();
      }
      EXPECT_EQ(std::vector<std::uint8_t>(frame_buffer, frame_buffer + SCREEN_PIXELS), decoded[k]);
    }
  }
}

TEST(PictureCopies, OverBaseRefusesValuesBeyondTheRamps) {
  // One pixel of value 24 in the reach: the copy stays as decoded.
  const std::vector<std::uint8_t> picture = random_picture(5, 33, 3);
  ASSERT_TRUE(prepare_picture_copies(picture.data(), static_cast<std::uint32_t>(picture.size())));
  picture_copy[100 * SCREEN_WIDTH + 200] = BLOB_OVER_COLOURS;
  const std::vector<std::uint8_t> before(picture_copy, picture_copy + SCREEN_PIXELS);
  EXPECT_FALSE(over_reach_to_base(picture_copy));
  EXPECT_EQ(std::vector<std::uint8_t>(picture_copy, picture_copy + SCREEN_PIXELS), before);
  // Outside the reach it may hold anything.
  picture_copy[100 * SCREEN_WIDTH + 200] = 1;
  picture_copy[10 * SCREEN_WIDTH + 10] = 0xFF;
  EXPECT_TRUE(over_reach_to_base(picture_copy));
  EXPECT_EQ(picture_copy[10 * SCREEN_WIDTH + 10], 0xFF);
  EXPECT_EQ(picture_copy[100 * SCREEN_WIDTH + 200], BLOB_OVER_BASE + BLOB_OVER_SHADES);
}

TEST(PictureCopies, NeedTheirStorage) {
  std::uint8_t* const copy = picture_copy;
  picture_copy = nullptr;
  const std::vector<std::uint8_t> picture = embedded_picture();
  EXPECT_FALSE(prepare_picture_copies(picture.data(), static_cast<std::uint32_t>(picture.size())));
  picture_copy = copy;
}

}  // namespace
}  // namespace intro
