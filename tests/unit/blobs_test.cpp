// The blob spiral: corner positions, additive sums, the layer's reach and
// maximum over the whole blob phase, and the composition behind the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "intro/blobs.h"
#include "intro/embedded_assets.h"
#include "intro/frame_buffers.h"
#include "intro/timeline.h"
#include "player/tick_count.h"

namespace intro {
namespace {

// Checks the spiral's corner positions, the summed layer and its merge into the picture.
// blob_corner takes its tick as an argument, while the drawing calls depend on the global
// player::tick_count and leave their sums in blob_layer; compose_blobs then merges that layer into
// frame_buffer in place. The tick must therefore be set before drawing, and the layer drawn or
// filled before composing. Nothing restores these globals afterwards, so a new test has to set up
// whatever it reads.
constexpr std::uint32_t FIRST_STEP = BLOB_START_TICK >> BLOB_TICK_SHIFT;
// END_TICK is exclusive, so the last step is the one holding END_TICK - 1 and the loops below run
// with <=.
constexpr std::uint32_t LAST_STEP = (END_TICK - 1) >> BLOB_TICK_SHIFT;

std::uint8_t layer_at(int column, int row) { return blob_layer[row * SCREEN_WIDTH + column]; }

TEST(BlobSpiral, CornersFollowTheSpiral) {
  struct Case {
    std::uint32_t tick;
    int blob, column, row;
  };
  constexpr Case cases[] = {
      {0x6000, 1, 158, 98}, {0x6000, 2, 159, 94}, {0x6000, 25, 88, 78},
      {0x6040, 1, 159, 97}, {0x6040, 25, 108, 46},
      {0x603F, 25, 88, 78},  // the spiral moves only every 64 ticks
      {0x8000, 25, 152, 25},
  };
  for (const Case& c : cases) {
    const BlobCorner corner = blob_corner(c.tick, c.blob);
    EXPECT_EQ(corner.column, c.column) << std::hex << c.tick << std::dec << " blob " << c.blob;
    EXPECT_EQ(corner.row, c.row) << std::hex << c.tick << std::dec << " blob " << c.blob;
  }
}

TEST(BlobSpiral, EverySpriteStaysInsideTheLayerStorage) {
  // Both start values lie outside the expected rows, so the first sprite replaces them.
  int lowest_row = 999, deepest_row = -1;
  for (std::uint32_t step = FIRST_STEP; step <= LAST_STEP; ++step) {
    for (int i = 1; i <= BLOB_COUNT; ++i) {
      const BlobCorner corner = blob_corner(step << BLOB_TICK_SHIFT, i);
      ASSERT_GE(corner.column, 0);
      // The layer is stored row by row, so a sprite crossing the right edge would spill into the
      // start of the next row.
      ASSERT_LE(corner.column + BLOB_SIZE, SCREEN_WIDTH);
      lowest_row = corner.row < lowest_row ? corner.row : lowest_row;
      deepest_row = corner.row + BLOB_SIZE - 1 > deepest_row ? corner.row + BLOB_SIZE - 1 : deepest_row;
    }
  }
  EXPECT_EQ(lowest_row, 25);
  // Equality, not a bound: the lowest sprite must end exactly on the last spare row, so changing
  // the spiral or the spare rows alone fails here.
  EXPECT_EQ(deepest_row, SCREEN_HEIGHT - 1 + BLOB_LAYER_SPARE_ROWS);
}

// A sprite of 30h everywhere: each layer pixel is 40h + 30h per covering blob,
// modulo 256 (the middle of the spiral is covered often enough to wrap).
TEST(BlobLayer, SumsEveryCoveringBlobModulo256) {
  const std::vector<std::uint8_t> sprite(BLOB_SIZE * BLOB_SIZE, 0x30);
  constexpr std::uint32_t tick = 0x6000;
  player::tick_count = tick;
  draw_blobs_with(sprite.data());

  // Counted in int so that the count itself cannot wrap; only the expected sum is cut to a byte.
  std::vector<int> covering(SCREEN_PIXELS, 0);
  for (int i = 1; i <= BLOB_COUNT; ++i) {
    const BlobCorner corner = blob_corner(tick, i);
    for (int r = 0; r < BLOB_SIZE; ++r) {
      for (int c = 0; c < BLOB_SIZE; ++c) {
        // Sprite rows below the screen land in the layer's spare rows, for which this array has no
        // entries.
        if (corner.row + r < SCREEN_HEIGHT) ++covering[(corner.row + r) * SCREEN_WIDTH + corner.column + c];
      }
    }
  }
  int most = 0;
  for (int k = 0; k < SCREEN_PIXELS; ++k) {
    // Three covering blobs give 40h + 90h = D0h; a fourth makes 100h, which is stored as 00h.
    ASSERT_EQ(blob_layer[k], static_cast<std::uint8_t>(0x40 + 0x30 * covering[k])) << k;
    most = covering[k] > most ? covering[k] : most;
  }
  EXPECT_GT(0x40 + 0x30 * most, 0xFF);  // some sums did wrap
}

TEST(BlobLayer, UncoveredPixelsAreFortyHex) {
  player::tick_count = 0x6000;
  draw_blobs();
  for (const auto& [column, row] : {std::pair{0, 0}, {319, 199}, {60, 150}, {300, 20}}) {
    EXPECT_EQ(layer_at(column, row), BLOB_LAYER_BASE) << column << "," << row;
  }
}

TEST(BlobLayer, CommittedSpriteNeverExceeds7FhOverTheBlobPhase) {
  std::uint8_t highest = 0;
  std::uint32_t highest_tick = 0;
  for (std::uint32_t step = FIRST_STEP; step <= LAST_STEP; ++step) {
    player::tick_count = step << BLOB_TICK_SHIFT;
    draw_blobs();
    for (int k = 0; k < SCREEN_PIXELS; ++k) {
      // The strict comparison keeps the first tick at which the maximum occurs.
      if (blob_layer[k] > highest) {
        highest = blob_layer[k];
        highest_tick = step << BLOB_TICK_SHIFT;
      }
    }
  }
  EXPECT_LE(highest, 0x7F);
  // Without this, a blank sprite would satisfy the upper limit.
  EXPECT_GT(highest, BLOB_LAYER_BASE);
  std::printf("highest layer value over the blob phase: %02Xh at tick %04Xh\n", highest, highest_tick);
}

TEST(BlobSprite, CommittedSpriteIsASoftRoundBlob) {
  ASSERT_EQ(assets::blob_sprite_size, static_cast<std::uint32_t>(BLOB_SIZE * BLOB_SIZE));
  const auto at = [](int r, int c) { return assets::blob_sprite[r * BLOB_SIZE + c]; };
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(31, 31), 0);
  for (int r = 0; r < BLOB_SIZE; ++r) {
    for (int c = 0; c < BLOB_SIZE; ++c) {
      // Row and column 15 mirror to 16, so by the symmetry below the peak is shared by the four
      // centre pixels.
      EXPECT_LE(at(r, c), at(15, 15));
      EXPECT_EQ(at(r, c), at(31 - r, c));  // round: mirror-symmetric both ways
      EXPECT_EQ(at(r, c), at(r, 31 - c));
    }
  }
}

TEST(BlobCompose, OnlyColourZeroTakesTheLayer) {
  // Picture background 0, drawing colours 1..12, caption entries 32..63.
  for (int k = 0; k < SCREEN_PIXELS; ++k) {
    frame_buffer[k] = static_cast<std::uint8_t>(k % 3 == 0 ? 0 : k % 3 == 1 ? 1 + k % 12 : 32 + k % 32);
    // Layer values 40h..7Fh overlap none of the picture's values, so a wrongly replaced pixel
    // cannot go unnoticed.
    blob_layer[k] = static_cast<std::uint8_t>(0x40 + k % 64);
  }
  compose_blobs();
  for (int k = 0; k < SCREEN_PIXELS; ++k) {
    // Recomputed from k because compose_blobs has overwritten the picture in place.
    const std::uint8_t expected = static_cast<std::uint8_t>(
        k % 3 == 0 ? 0x40 + k % 64 : k % 3 == 1 ? 1 + k % 12 : 32 + k % 32);
    ASSERT_EQ(frame_buffer[k], expected) << k;
  }
}

TEST(BlobCompose, BackgroundShowsFortyHexWhereNoBlobLies) {
  player::tick_count = 0x6000;
  draw_blobs();
  std::fill(frame_buffer, frame_buffer + SCREEN_PIXELS, 0);
  compose_blobs();
  EXPECT_EQ(frame_buffer[0], BLOB_LAYER_BASE);
  EXPECT_EQ(frame_buffer[100 * SCREEN_WIDTH + 176], layer_at(176, 100));
  // Proves that blobs cover this point; otherwise the comparison above could pass on bare
  // background.
  EXPECT_GT(layer_at(176, 100), BLOB_LAYER_BASE);
}

}  // namespace
}  // namespace intro
