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

// The sheet with more strips below, for captions beyond a to z:
//
//   rows 0..58   as build_sheet's
//   rows 59..173 strips 3 to 6, one blank row apart, each starting at
//                59 + 29 k: the space, then EXTRA_CHARACTERS' others in
//                order, as many to a strip as fit
//
// `extras` are the glyphs of EXTRA_CHARACTERS in order. The space's box is
// blank and as wide as the font's space, but at least SPACE_MIN_WIDTH: the
// widest gap the caption's breathing puts between two letters, so words stay
// apart at every moment.
inline constexpr const char* EXTRA_CHARACTERS = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?'-:&/()+";
inline constexpr int EXTRA_FIRST_ROW = 59;
inline constexpr int EXTRA_STRIPS = 4;
inline constexpr int STRIP_PITCH = STRIP_ROWS + 1;
inline constexpr int SPACE_MIN_WIDTH = 12;
inline constexpr int EXTENDED_STORED_PIXELS = (EXTRA_FIRST_ROW + EXTRA_STRIPS * STRIP_PITCH) * SHEET_WIDTH;
bool build_extended_sheet(const std::vector<GlyphBitmap>& letters, const std::vector<GlyphBitmap>& extras,
                          int baseline, int padding, std::vector<std::uint8_t>& pixels, std::string& error);

}  // namespace glyphsheet
