// Lays the 26 letter glyphs out as the two glyph strips of the GlyphSheet.
//
//   row 0        blank
//   rows 1..28   strip 1: a..q      |M|glyph a|M|glyph b|M| ... |M|glyph q|M|
//   row 29       blank
//   rows 30..57  strip 2: r..z      (M = marker column, 20h in all 28 rows)
//   row 58       blank
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glyph_bitmap.h"

namespace glyphsheet {

inline constexpr int SHEET_WIDTH = 320;
inline constexpr int STRIP_ROWS = 28;
inline constexpr int STRIP_1_ROW = 1;
inline constexpr int STRIP_2_ROW = 30;
inline constexpr int STRIP_1_COUNT = 17;  // a..q; r..z follow in strip 2
inline constexpr std::uint8_t MARKER = 0x20;
inline constexpr std::uint8_t INK_MIN = 3;
inline constexpr std::uint8_t INK_MAX = 31;
// The pixel bytes stored: 59 rows and the first byte of the 60th.
inline constexpr int STORED_PIXELS = 59 * SHEET_WIDTH + 1;

// Glyph value for a coverage: the caption ramp's 32 steps scaled to coverage,
// with the faintest steps (below INK_MIN) left as background 0.
std::uint8_t ink_level(std::uint8_t coverage);

// Builds the STORED_PIXELS bytes from the glyphs of a..z in order. Each glyph
// box is its coverage width plus `padding` columns on both sides; its baseline
// is strip row `baseline`. Fails, naming the letter or strip and by how much,
// when a glyph leaves its strip's 28 rows or a strip exceeds 320 columns.
bool build_sheet(const std::vector<GlyphBitmap>& glyphs, int baseline, int padding,
                 std::vector<std::uint8_t>& pixels, std::string& error);

}  // namespace glyphsheet
