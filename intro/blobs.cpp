// The blob spiral and its composition behind the picture.
#include "intro/blobs.h"

#include "intro/embedded_assets.h"
#include "intro/frame_buffers.h"
#include "platform/platform.h"
#include "player/tick_count.h"

namespace intro {

namespace {

constexpr int LAYER_BYTES = SCREEN_PIXELS + BLOB_LAYER_SPARE_ROWS * SCREEN_WIDTH;
static_assert(LAYER_BYTES % 4 == 0, "the layer is filled in 32-bit units");

}  // namespace

BlobCorner blob_corner(std::uint32_t tick, int i) {
  const std::uint32_t n = (tick >> BLOB_TICK_SHIFT) + static_cast<std::uint32_t>(i);
  const double a = static_cast<double>(n) / 2.0;
  const std::int32_t dx = platform::round_half_even(platform::cos(a) * i * BLOB_RADIUS_STEP);
  const std::int32_t dy = platform::round_half_even(platform::sin(a) * i * BLOB_RADIUS_STEP);
  return {BLOB_CENTRE_COLUMN + dx, BLOB_CENTRE_ROW + dy};
}

// GCC would turn the layer fill into a call to memset; it stays a loop of
// word stores, which the compiler widens where it can.
#if defined(__GNUC__) && !defined(__clang__)
#define KEEP_FILL_LOOP __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define KEEP_FILL_LOOP
#endif

KEEP_FILL_LOOP
void draw_blobs_with(const std::uint8_t* sprite) {
  // The spare rows are filled as well, so the layer's whole storage is
  // determined by this frame alone.
  constexpr std::uint32_t fill = 0x01010101u * BLOB_LAYER_BASE;
  for (int k = 0; k < LAYER_BYTES; k += 4) __builtin_memcpy(blob_layer + k, &fill, 4);

  for (int i = BLOB_COUNT; i >= 1; --i) {
    const BlobCorner corner = blob_corner(player::tick_count, i);
    // Rows reach at most 206; the layer's spare rows hold them. The sprite is
    // never part of the layer, which lets the compiler add whole rows at once.
    std::uint8_t* __restrict target = blob_layer + corner.row * SCREEN_WIDTH + corner.column;
    const std::uint8_t* __restrict source = sprite;
    for (int r = 0; r < BLOB_SIZE; ++r) {
      for (int c = 0; c < BLOB_SIZE; ++c) target[c] = static_cast<std::uint8_t>(target[c] + source[c]);
      target += SCREEN_WIDTH;
      source += BLOB_SIZE;
    }
  }
}

void draw_blobs() { draw_blobs_with(assets::blob_sprite); }

void compose_blobs() {
  // Branch-free, so the compiler can compare and select many pixels at once.
#pragma GCC unroll 4
  for (int k = 0; k < SCREEN_PIXELS; ++k) {
    const std::uint8_t pixel = frame_buffer[k];
    const auto background = static_cast<std::uint8_t>(-(pixel == 0));  // FFh where colour 0
    frame_buffer[k] = static_cast<std::uint8_t>(pixel | (blob_layer[k] & background));
  }
}

}  // namespace intro
