// The blob spiral and its composition behind the picture.
#include "intro/blobs.h"

#include "intro/embedded_assets.h"
#include "intro/frame_buffers.h"
#include "intro/unaligned.h"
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
// 32-bit stores.
#if defined(__GNUC__) && !defined(__clang__)
#define KEEP_FILL_LOOP __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define KEEP_FILL_LOOP
#endif

namespace {

constexpr std::uint32_t HIGH_BITS = 0x80808080u;
constexpr int SPRITE_BYTES = BLOB_SIZE * BLOB_SIZE;
static_assert(BLOB_SIZE % 4 == 0, "sprite rows are added in 32-bit units");
static_assert(LAYER_BYTES % 32 == 0, "the fill stores eight units per pass");

// The spare rows are filled as well, so the layer's whole storage is
// determined by this frame alone.
KEEP_FILL_LOOP
void fill_layer() {
  constexpr std::uint32_t fill = 0x01010101u * BLOB_LAYER_BASE;
  for (std::uint8_t* p = blob_layer; p != blob_layer + LAYER_BYTES; p += 32) {
    store32(p, fill);
    store32(p + 4, fill);
    store32(p + 8, fill);
    store32(p + 12, fill);
    store32(p + 16, fill);
    store32(p + 20, fill);
    store32(p + 24, fill);
    store32(p + 28, fill);
  }
}

std::uint8_t* sprite_target(BlobCorner corner) { return blob_layer + corner.row * SCREEN_WIDTH + corner.column; }

// Four bytes per addition. While every byte of both terms is below 80h no sum
// reaches 100h, so no carry crosses into the next byte and the 32-bit sum is
// the four byte sums exactly. The fill (40h) and a sprite below 80h start
// below 80h; the OR of all sums shows whether a byte ever reached 80h, after
// which a later sum might have carried: the answer is false then.
bool add_sprites_wide(const std::uint8_t* sprite, const BlobCorner* corners) {
  std::uint32_t seen = 0;
  for (int i = BLOB_COUNT; i >= 1; --i) {
    std::uint8_t* target = sprite_target(corners[i]);
    const std::uint8_t* source = sprite;
    for (int r = 0; r < BLOB_SIZE; ++r) {
#pragma GCC unroll 8
      for (int c = 0; c < BLOB_SIZE; c += 4) {
        const std::uint32_t sum = load32(target + c) + load32(source + c);
        store32(target + c, sum);
        seen |= sum;
      }
      target += SCREEN_WIDTH;
      source += BLOB_SIZE;
    }
  }
  return (seen & HIGH_BITS) == 0;
}

// Byte by byte, each sum modulo 256.
void add_sprites_narrow(const std::uint8_t* sprite, const BlobCorner* corners) {
  for (int i = BLOB_COUNT; i >= 1; --i) {
    std::uint8_t* __restrict target = sprite_target(corners[i]);
    const std::uint8_t* __restrict source = sprite;
    for (int r = 0; r < BLOB_SIZE; ++r) {
      for (int c = 0; c < BLOB_SIZE; ++c) target[c] = static_cast<std::uint8_t>(target[c] + source[c]);
      target += SCREEN_WIDTH;
      source += BLOB_SIZE;
    }
  }
}

bool sprite_below_80h(const std::uint8_t* sprite) {
  std::uint32_t all = 0;
  for (int k = 0; k < SPRITE_BYTES; k += 4) all |= load32(sprite + k);
  return (all & HIGH_BITS) == 0;
}

}  // namespace

void draw_blobs_with(const std::uint8_t* sprite) {
  // Rows reach at most 206; the layer's spare rows hold them. Each blob's
  // corner reads tick_count once, in the order 25 down to 1.
  BlobCorner corners[BLOB_COUNT + 1];
  for (int i = BLOB_COUNT; i >= 1; --i) corners[i] = blob_corner(player::tick_count, i);
  fill_layer();
  if (sprite_below_80h(sprite) && add_sprites_wide(sprite, corners)) return;
  // A sum reached 80h or more: again, one byte at a time.
  fill_layer();
  add_sprites_narrow(sprite, corners);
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
