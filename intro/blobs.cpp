// The blob spiral and its composition behind the picture.
#include "intro/blobs.h"

#include "blob_sprite_bytes.h"

#include "intro/content.h"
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

namespace {

constexpr std::uint32_t HIGH_BITS = 0x80808080u;
constexpr int SPRITE_BYTES = BLOB_SIZE * BLOB_SIZE;
static_assert(BLOB_SIZE % 4 == 0, "sprite rows are added in 32-bit units");

// The spare rows are filled as well, so the layer's whole storage is
// determined by this frame alone. One block fill (32-bit units on DOS).
void fill_layer() { __builtin_memset(blob_layer, BLOB_LAYER_BASE, LAYER_BYTES); }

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

// Four bytes per addition with no check: exact only while no byte of a sum
// reaches 100h.
void add_sprites_unchecked(const std::uint8_t* sprite, const BlobCorner* corners) {
  for (int i = BLOB_COUNT; i >= 1; --i) {
    std::uint8_t* target = sprite_target(corners[i]);
    const std::uint8_t* source = sprite;
    for (int r = 0; r < BLOB_SIZE; ++r) {
#pragma GCC unroll 8
      for (int c = 0; c < BLOB_SIZE; c += 4) store32(target + c, load32(target + c) + load32(source + c));
      target += SCREEN_WIDTH;
      source += BLOB_SIZE;
    }
  }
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

// The guarded additions of draw_blobs_with.
void add_sprites(const std::uint8_t* sprite, const BlobCorner* corners) {
  fill_layer();
  if (sprite_below_80h(sprite) && add_sprites_wide(sprite, corners)) return;
  // A sum reached 80h or more: again, one byte at a time.
  fill_layer();
  add_sprites_narrow(sprite, corners);
}

// --- Through the colour-0 mask, into the frame. ---

const std::uint8_t* mask_at(BlobCorner corner) {
  return colour_0_mask + (corner.row - COLOUR_0_MASK_FIRST_ROW) * COLOUR_0_MASK_COLUMNS +
         (corner.column - COLOUR_0_MASK_FIRST_COLUMN);
}

// The sprite's first `rows` rows through the mask, four bytes at a time or
// (WIDE false) one byte at a time, each sum modulo 256.
template <bool WIDE>
void add_sprite_rows_masked(std::uint8_t* target, const std::uint8_t* mask, const std::uint8_t* sprite, int rows) {
  for (int r = 0; r < rows; ++r) {
    if constexpr (WIDE) {
#pragma GCC unroll 8
      for (int c = 0; c < BLOB_SIZE; c += 4) store32(target + c, load32(target + c) + (load32(sprite + c) & load32(mask + c)));
    } else {
      for (int c = 0; c < BLOB_SIZE; ++c) target[c] = static_cast<std::uint8_t>(target[c] + (sprite[c] & mask[c]));
    }
    target += SCREEN_WIDTH;
    mask += COLOUR_0_MASK_COLUMNS;
    sprite += BLOB_SIZE;
  }
}

}  // namespace

namespace {

// Whether the run's sprite is ours, whose sums are proven (the unchecked
// additions): found out once per content.
std::uint32_t sprite_checked = 0;  // content_serial() it was checked for
bool sprite_is_ours = false;

bool content_sprite_is_ours() {
  static_assert(BLOB_SPRITE_BYTES_SIZE == SPRITE_BYTES, "assets/blob.bin is the 32 x 32 sprite");
  const std::uint8_t* sprite = content().blob_sprite;
  if (sprite_checked != content_serial()) {
    sprite_is_ours = true;
    for (int k = 0; k < SPRITE_BYTES; ++k) {
      if (sprite[k] != BLOB_SPRITE_BYTES[k]) sprite_is_ours = false;
    }
    sprite_checked = content_serial();
  }
  return sprite_is_ours;
}

}  // namespace

void add_blobs_behind() {
  BlobCorner corners[BLOB_COUNT + 1];
  std::uint32_t first_step = ~0u;
  std::uint32_t last_step = 0;
  for (int i = BLOB_COUNT; i >= 1; --i) {
    const std::uint32_t tick = player::tick_count;
    const std::uint32_t step = tick >> BLOB_TICK_SHIFT;
    if (step < first_step) first_step = step;
    if (step > last_step) last_step = step;
    corners[i] = blob_corner(tick, i);
  }
  const bool proven = content_sprite_is_ours() && first_step >= BLOB_PROVEN_FIRST_STEP &&
                      last_step <= BLOB_PROVEN_LAST_STEP && last_step - first_step <= 1;
  for (int i = BLOB_COUNT; i >= 1; --i) {
    // Rows below 199 are not on screen, and the frame has no spare rows.
    const int rows = corners[i].row + BLOB_SIZE <= SCREEN_HEIGHT ? BLOB_SIZE : SCREEN_HEIGHT - corners[i].row;
    std::uint8_t* target = frame_buffer + corners[i].row * SCREEN_WIDTH + corners[i].column;
    const std::uint8_t* mask = mask_at(corners[i]);
    if (proven) {
      add_sprite_rows_masked<true>(target, mask, content().blob_sprite, rows);
    } else {
      add_sprite_rows_masked<false>(target, mask, content().blob_sprite, rows);
    }
  }
}

void draw_blobs_with(const std::uint8_t* sprite) {
  // Rows reach at most 206; the layer's spare rows hold them. Each blob's
  // corner reads tick_count once, in the order 25 down to 1.
  BlobCorner corners[BLOB_COUNT + 1];
  for (int i = BLOB_COUNT; i >= 1; --i) corners[i] = blob_corner(player::tick_count, i);
  add_sprites(sprite, corners);
}

void draw_blobs() {
  BlobCorner corners[BLOB_COUNT + 1];
  std::uint32_t first_step = ~0u;
  std::uint32_t last_step = 0;
  for (int i = BLOB_COUNT; i >= 1; --i) {
    const std::uint32_t tick = player::tick_count;
    const std::uint32_t step = tick >> BLOB_TICK_SHIFT;
    if (step < first_step) first_step = step;
    if (step > last_step) last_step = step;
    corners[i] = blob_corner(tick, i);
  }
  // The unchecked additions only where the sums are known to stay below 100h.
  if (!content_sprite_is_ours() || first_step < BLOB_PROVEN_FIRST_STEP || last_step > BLOB_PROVEN_LAST_STEP ||
      last_step - first_step > 1) {
    add_sprites(content().blob_sprite, corners);
    return;
  }
  fill_layer();
  add_sprites_unchecked(content().blob_sprite, corners);
}

void compose_blobs() {
  // Local copies: a byte store could alias the global pointers otherwise.
  std::uint8_t* const frame = frame_buffer;
  const std::uint8_t* const layer = blob_layer;
  // Branch-free, so the compiler can compare and select many pixels at once.
#pragma GCC unroll 4
  for (int k = 0; k < SCREEN_PIXELS; ++k) {
    const std::uint8_t pixel = frame[k];
    const auto background = static_cast<std::uint8_t>(-(pixel == 0));  // FFh where colour 0
    frame[k] = static_cast<std::uint8_t>(pixel | (layer[k] & background));
  }
}

}  // namespace intro
