// The over mode's sums of the sprites and their shading: the bulk of
// add_blobs_over.
// The host build runs the C++ of blob_sums_reference.h; the DOS build has its
// own assembly of the same steps (blob_sums_i386.asm).
#pragma once

#include <cstdint>

namespace intro {

// The sums' geometry: rows of SUM_ROW_BYTES sums under frame rows of
// SUM_PIXEL_ROW_BYTES pixels, SUM_ROWS of them.
inline constexpr int SUM_ROW_BYTES = 182;
inline constexpr int SUM_PIXEL_ROW_BYTES = 320;
inline constexpr int SUM_ROWS = 175;
static_assert(SUM_ROW_BYTES % 4 == 2, "a row's units fit it with the last one moved back");

// Columns first to last of a row (first > last: none).
struct SumRun {
  std::int16_t first;
  std::int16_t last;
};
// A sprite row without a nonzero byte: never widens a run, whatever its column.
inline constexpr SumRun EMPTY_SPAN = {0x4000, -0x4000};
// A row with no run yet.
inline constexpr SumRun NO_RUN = {SUM_ROW_BYTES, -1};

}  // namespace intro

extern "C" {

// One blob: the first `rows` rows of the 32 x 32 `sprite` added into the sums
// from `sums` on (rows of SUM_ROW_BYTES), four bytes at a time with no check
// for a carry between bytes; each row's run in `runs` (from that row's on)
// widened to take in `spans` of the same sprite row moved by `column`.
void add_sprite_sums(std::uint8_t* sums, const std::uint8_t* sprite, int rows, int column, intro::SumRun* runs,
                     const intro::SumRun* spans);

// For each of SUM_ROWS rows whose run (columns of `sums`) is set: the run's sums in whole units from
// `first`, the last ones moved back inside the row where they would pass
// its end (a sum already shaded is zero, so shading it again adds nothing);
// each unit's four shades, min(7, s / 8) a byte, added to the pixels below
// them, and the sums set to zero; then the run NO_RUN again. Sums below
// 100h: no byte's shade reaches into the next.
void shade_sum_runs(std::uint8_t* sums, std::uint8_t* pixels, intro::SumRun* runs);
}
