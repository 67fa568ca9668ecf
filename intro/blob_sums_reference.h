// The C++ steps of add_sprite_sums and shade_sum_runs (blob_sums.h): the host build's
// implementation and the reference the DOS build's assembly is checked
// against.
#pragma once

#include <cstdint>

#include "intro/blob_sums.h"
#include "intro/unaligned.h"

namespace intro::reference {

inline constexpr std::uint32_t SUM_ONES = 0x01010101u;

// Four sums' shades added to four pixels, and the sums back to zero.
inline void shade_sum_unit(std::uint8_t* sums, std::uint8_t* pixels) {
  const std::uint32_t four = load32(sums);
  store32(sums, 0);
  if ((four & (SUM_ONES * 0xF8)) == 0) return;  // every shade 0
  std::uint32_t shade = (four >> 3) & (SUM_ONES * 0x1F);
  if ((shade & (SUM_ONES * 0x18)) != 0) {
    // 1 in every byte whose shade is 8 or more, which then becomes 7.
    const std::uint32_t top = ((shade + SUM_ONES * 0x78) & (SUM_ONES * 0x80)) >> 7;
    shade = (shade & (SUM_ONES * 7)) | (top * 7);
  }
  store32(pixels, load32(pixels) + shade);
}

inline void add_sprite_sums(std::uint8_t* sums, const std::uint8_t* sprite, int rows, int column, SumRun* runs,
                            const SumRun* spans) {
  for (int r = 0; r < rows; ++r, sums += SUM_ROW_BYTES, sprite += 32) {
    for (int c = 0; c < 32; c += 4) store32(sums + c, load32(sums + c) + load32(sprite + c));
    if (spans[r].first + column < runs[r].first) runs[r].first = static_cast<std::int16_t>(spans[r].first + column);
    if (spans[r].last + column > runs[r].last) runs[r].last = static_cast<std::int16_t>(spans[r].last + column);
  }
}

inline void shade_sum_runs(std::uint8_t* sums, std::uint8_t* pixels, SumRun* runs) {
  for (int row = 0; row < SUM_ROWS; ++row, sums += SUM_ROW_BYTES, pixels += SUM_PIXEL_ROW_BYTES) {
    const int from = runs[row].first;
    const int to = runs[row].last;
    if (from > to) continue;
    runs[row] = NO_RUN;
    int units = ((to - from) >> 2) + 1;
    int start = from + 4 * units <= SUM_ROW_BYTES ? from : SUM_ROW_BYTES - 4 * units;
    if (start < 0) {
      // The whole row: one unit more than fits it.
      shade_sum_unit(sums + SUM_ROW_BYTES - 4, pixels + SUM_ROW_BYTES - 4);
      start = 0;
      --units;
    }
    for (int k = start; units > 0; k += 4, --units) shade_sum_unit(sums + k, pixels + k);
  }
}

}  // namespace intro::reference
