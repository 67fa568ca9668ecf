// The blob spiral and its composition behind the picture.
#include "intro/blobs.h"

#include "blob_sprite_bytes.h"

#include "intro/blob_sums.h"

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

// Each blob's corner, reading tick_count once per blob in the order 25 down
// to 1; true where the unchecked additions are known to keep the sums below
// 100h (our sprite, within the proven steps, the blobs at most a step apart).
bool place_blobs(BlobCorner* corners) {
  std::uint32_t first_step = ~0u;
  std::uint32_t last_step = 0;
  for (int i = BLOB_COUNT; i >= 1; --i) {
    const std::uint32_t tick = player::tick_count;
    const std::uint32_t step = tick >> BLOB_TICK_SHIFT;
    if (step < first_step) first_step = step;
    if (step > last_step) last_step = step;
    corners[i] = blob_corner(tick, i);
  }
  return content_sprite_is_ours() && first_step >= BLOB_PROVEN_FIRST_STEP && last_step <= BLOB_PROVEN_LAST_STEP &&
         last_step - first_step <= 1;
}

}  // namespace

void add_blobs_behind() {
  BlobCorner corners[BLOB_COUNT + 1];
  const bool proven = place_blobs(corners);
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
  // The unchecked additions only where the sums are known to stay below 100h.
  if (!place_blobs(corners)) {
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

namespace intro {

namespace {

// The spiral's reach: radius 3 x 25 around the centre, plus the sprite; the
// columns widened to whole 32-bit units.
constexpr int OVER_REACH = BLOB_COUNT * BLOB_RADIUS_STEP;
constexpr int OVER_FIRST_COLUMN = (BLOB_CENTRE_COLUMN - OVER_REACH) & ~3;
constexpr int OVER_END_COLUMN = (BLOB_CENTRE_COLUMN + OVER_REACH + BLOB_SIZE + 3) & ~3;
constexpr int OVER_FIRST_ROW = BLOB_CENTRE_ROW - OVER_REACH;
constexpr int OVER_END_ROW = SCREEN_HEIGHT;
static_assert(OVER_FIRST_COLUMN >= 0 && OVER_END_COLUMN <= SCREEN_WIDTH && OVER_FIRST_ROW >= 0);
static_assert(BLOB_OVER_BASE + BLOB_OVER_COLOURS * BLOB_OVER_SHADES <= 256);

constexpr std::uint32_t ONES = 0x01010101u;

// Four layer bytes' shades, (l - 40h) / 8 at most 7, one a byte.
inline std::uint32_t over_shades(std::uint32_t layer) {
  const std::uint32_t above = layer - ONES * BLOB_LAYER_BASE;  // every byte 0 to BFh
  const std::uint32_t shade = (above >> 3) & (ONES * 0x1F);
  // 1 in every byte whose shade is 8 or more, which then becomes 7.
  const std::uint32_t top = ((shade + ONES * 0x78) & (ONES * 0x80)) >> 7;
  return (shade & (ONES * 7)) | (top * 7);
}

}  // namespace

void compose_blobs_over() {
  // Four pixels at a time: values below 20h times 8 stay within their byte,
  // the shade (0 to 7) fills the three bits below, and the sum with the
  // base stays below 100h.
  for (int row = OVER_FIRST_ROW; row < OVER_END_ROW; ++row) {
    std::uint8_t* target = frame_buffer + row * SCREEN_WIDTH;
    const std::uint8_t* layer = blob_layer + row * SCREEN_WIDTH;
    for (int c = OVER_FIRST_COLUMN; c < OVER_END_COLUMN; c += 4) {
      const std::uint32_t picture = (load32(target + c) << 3) & (ONES * 0xF8);
      store32(target + c, picture + over_shades(load32(layer + c)) + ONES * BLOB_OVER_BASE);
    }
  }
}

bool over_reach_to_base(std::uint8_t* pixels) {
  for (int row = OVER_FIRST_ROW; row < OVER_END_ROW; ++row) {
    for (int c = OVER_FIRST_COLUMN; c < OVER_END_COLUMN; ++c) {
      if (pixels[row * SCREEN_WIDTH + c] >= BLOB_OVER_COLOURS) return false;
    }
  }
  for (int row = OVER_FIRST_ROW; row < OVER_END_ROW; ++row) {
    std::uint8_t* const p = pixels + row * SCREEN_WIDTH;
    for (int c = OVER_FIRST_COLUMN; c < OVER_END_COLUMN; ++c) {
      p[c] = static_cast<std::uint8_t>(BLOB_OVER_BASE + p[c] * BLOB_OVER_SHADES);
    }
  }
  return true;
}

// --- The over mode from the copies: the sprites' sums alone. ---

namespace {

// The sums lie in the colour-0 mask's storage (the over mode has no use for
// the mask), in its geometry: every sprite square's columns, and its rows
// down to the last on screen. Zero outside the blobs of a frame.
constexpr int SUMS_FIRST_COLUMN = COLOUR_0_MASK_FIRST_COLUMN;
constexpr int SUMS_FIRST_ROW = COLOUR_0_MASK_FIRST_ROW;
constexpr int SUMS_WIDTH = COLOUR_0_MASK_COLUMNS;
constexpr int SUMS_ROWS = COLOUR_0_MASK_ROWS;
static_assert(BLOB_CENTRE_COLUMN - OVER_REACH >= SUMS_FIRST_COLUMN &&
              BLOB_CENTRE_COLUMN + OVER_REACH + BLOB_SIZE <= SUMS_FIRST_COLUMN + SUMS_WIDTH);
static_assert(BLOB_CENTRE_ROW - OVER_REACH >= SUMS_FIRST_ROW && SUMS_FIRST_ROW == OVER_FIRST_ROW);
static_assert(SUMS_WIDTH == SUM_ROW_BYTES && SCREEN_WIDTH == SUM_PIXEL_ROW_BYTES && SUMS_ROWS == SUM_ROWS);

std::uint8_t* sums_at(BlobCorner corner) {
  return colour_0_mask + (corner.row - SUMS_FIRST_ROW) * SUMS_WIDTH + (corner.column - SUMS_FIRST_COLUMN);
}

// The sprite's rows on screen (the frame has no spare rows).
int visible_rows(BlobCorner corner) {
  return corner.row + BLOB_SIZE <= SCREEN_HEIGHT ? BLOB_SIZE : SCREEN_HEIGHT - corner.row;
}

// Each sprite row's first and last nonzero column.
void find_sprite_spans(const std::uint8_t* sprite, SumRun* spans) {
  for (int r = 0; r < BLOB_SIZE; ++r) {
    SumRun span = EMPTY_SPAN;
    for (int c = 0; c < BLOB_SIZE; ++c) {
      if (sprite[r * BLOB_SIZE + c] == 0) continue;
      if (span.first > c) span.first = static_cast<std::int16_t>(c);
      span.last = static_cast<std::int16_t>(c);
    }
    spans[r] = span;
  }
}

// The content's sprite's, found once per content.
SumRun content_spans[BLOB_SIZE];
std::uint32_t spans_of = 0;  // content_serial() they were found for

// Per row of the sums: the columns a nonzero sprite byte reached in this
// frame. Kept behind the base in the blob layer's spare rows, which the over
// mode's base leaves free.
static_assert(SUMS_ROWS * sizeof(SumRun) <= BLOB_LAYER_BYTES - SCREEN_PIXELS && SCREEN_PIXELS % 4 == 0);
SumRun* sum_runs() { return reinterpret_cast<SumRun*>(blob_layer + SCREEN_PIXELS); }

void clear_runs() {
  SumRun* const runs = sum_runs();
  for (int row = 0; row < SUMS_ROWS; ++row) runs[row] = NO_RUN;
}

// The rest of this section serves only sprites or steps beyond the proven
// ones (rare): kept small rather than fast.
[[gnu::cold]] void note_runs(const BlobCorner* corners, const SumRun* spans) {
  for (int i = BLOB_COUNT; i >= 1; --i) {
    const int column = corners[i].column - SUMS_FIRST_COLUMN;
    SumRun* row_runs = sum_runs() + (corners[i].row - SUMS_FIRST_ROW);
    const int rows = visible_rows(corners[i]);
    for (int r = 0; r < rows; ++r) {
      if (column + spans[r].first < row_runs[r].first) row_runs[r].first = static_cast<std::int16_t>(column + spans[r].first);
      if (column + spans[r].last > row_runs[r].last) row_runs[r].last = static_cast<std::int16_t>(column + spans[r].last);
    }
  }
}

enum class SumAdd { checked, narrow };

// Blobs 25 down to 1 added into the sums, four bytes at a time with the OR
// of every sum returned, or one byte at a time modulo 256.
template <SumAdd HOW>
[[gnu::cold]] std::uint32_t add_sums(const std::uint8_t* sprite, const BlobCorner* corners) {
  std::uint32_t seen = 0;
  for (int i = BLOB_COUNT; i >= 1; --i) {
    std::uint8_t* target = sums_at(corners[i]);
    const std::uint8_t* source = sprite;
    const int rows = visible_rows(corners[i]);
    for (int r = 0; r < rows; ++r) {
      if constexpr (HOW == SumAdd::narrow) {
        for (int c = 0; c < BLOB_SIZE; ++c) target[c] = static_cast<std::uint8_t>(target[c] + source[c]);
      } else {
        for (int c = 0; c < BLOB_SIZE; c += 4) {
          const std::uint32_t sum = load32(target + c) + load32(source + c);
          store32(target + c, sum);
          seen |= sum;
        }
      }
      target += SUMS_WIDTH;
      source += BLOB_SIZE;
    }
  }
  return seen;
}

void shade_runs() {
  shade_sum_runs(colour_0_mask, frame_buffer + SUMS_FIRST_ROW * SCREEN_WIDTH + SUMS_FIRST_COLUMN, sum_runs());
}

// The sums of the narrow additions as the layer's bytes, 40h + s modulo
// 256, shaded over the whole reach in compose_blobs_over's units (where a
// byte wrapped below 40h, over_shades borrows from the next one); the sums
// back to zero.
[[gnu::cold]] void shade_reach_as_the_layer() {
  for (int row = OVER_FIRST_ROW; row < OVER_END_ROW; ++row) {
    std::uint8_t* const target = frame_buffer + row * SCREEN_WIDTH;
    const std::uint8_t* const sums = colour_0_mask + (row - SUMS_FIRST_ROW) * SUMS_WIDTH;
    for (int c = OVER_FIRST_COLUMN; c < OVER_END_COLUMN; c += 4) {
      std::uint32_t layer = 0;
      for (int b = 0; b < 4; ++b) {
        const int column = c + b - SUMS_FIRST_COLUMN;
        const std::uint8_t sum = column >= 0 && column < SUMS_WIDTH ? sums[column] : 0;
        layer |= std::uint32_t{static_cast<std::uint8_t>(sum + BLOB_LAYER_BASE)} << (8 * b);
      }
      store32(target + c, load32(target + c) + over_shades(layer));
    }
  }
  clear_blob_sums();
}

}  // namespace

void clear_blob_sums() {
  __builtin_memset(colour_0_mask, 0, COLOUR_0_MASK_BYTES);
  clear_runs();
}

namespace {

// The sums of `sprite` at `corners`, added four bytes at a time with no check
// where `proven`, and shaded.
void add_blob_sums_over(const std::uint8_t* sprite, const BlobCorner* corners, const SumRun* spans, bool proven) {
  if (proven) {
    for (int i = BLOB_COUNT; i >= 1; --i) {
      add_sprite_sums(sums_at(corners[i]), sprite, visible_rows(corners[i]), corners[i].column - SUMS_FIRST_COLUMN,
                      sum_runs() + (corners[i].row - SUMS_FIRST_ROW), spans);
    }
    shade_runs();
    return;
  }
  note_runs(corners, spans);
  // Below 80h every byte of every sum, none carried into the next.
  if (sprite_below_80h(sprite) && (add_sums<SumAdd::checked>(sprite, corners) & HIGH_BITS) == 0) {
    shade_runs();
    return;
  }
  clear_blob_sums();
  add_sums<SumAdd::narrow>(sprite, corners);
  shade_reach_as_the_layer();
}

}  // namespace

void add_blobs_over() {
  if (spans_of != content_serial()) {
    find_sprite_spans(content().blob_sprite, content_spans);
    spans_of = content_serial();
  }
  BlobCorner corners[BLOB_COUNT + 1];
  const bool proven = place_blobs(corners);
  add_blob_sums_over(content().blob_sprite, corners, content_spans, proven);
}

[[gnu::cold]] void add_blobs_over_with(const std::uint8_t* sprite) {
  SumRun spans[BLOB_SIZE];
  find_sprite_spans(sprite, spans);
  BlobCorner corners[BLOB_COUNT + 1];
  for (int i = BLOB_COUNT; i >= 1; --i) corners[i] = blob_corner(player::tick_count, i);
  add_blob_sums_over(sprite, corners, spans, false);
}

}  // namespace intro
