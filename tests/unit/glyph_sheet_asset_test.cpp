// The committed GlyphSheet as the program embeds it: HSI header, the two
// strips' markers, and glyph values limited to background 0 and ink 3..31.
#include <gtest/gtest.h>

#include <cstdint>

#include "intro/caption.h"
#include "intro/embedded_assets.h"

namespace intro {
namespace {

// Checks the embedded glyph sheet byte by byte, then through find_glyph. sheet_pixel skips the
// header and indexes the pixels row by row, so it is valid for rows 0 to 58 and only column 0 of
// row 59. The strip test walks columns from left to right, using the markers passed so far to tell
// glyph columns from the empty rest.
std::uint8_t sheet_pixel(int row, int column) {
  return assets::glyph_sheet[GLYPH_SHEET_PIXELS_OFFSET + row * GLYPH_SHEET_WIDTH + column];
}

TEST(GlyphSheetAsset, HeaderIsHsiRaw320By200) {
  // Width and height are stored high byte first: 1, 64 is 256 + 64 = 320, and 0, 200 is 200.
  constexpr std::uint8_t header[14] = {'m', 'h', 'w', 'a', 'n', 'h', 0, 4, 1, 64, 0, 200, 1, 0};
  for (int k = 0; k < 14; ++k) EXPECT_EQ(assets::glyph_sheet[k], header[k]) << k;
  for (int k = 14; k < 32; ++k) EXPECT_EQ(assets::glyph_sheet[k], 0) << k;
  // 59 rows and one byte of the 60th are stored.
  EXPECT_EQ(assets::glyph_sheet_size, GLYPH_SHEET_PIXELS_OFFSET + 59u * GLYPH_SHEET_WIDTH + 1);
}

TEST(GlyphSheetAsset, StripsHoldMarkedGlyphsOfBackgroundAndInk) {
  const struct {
    int first_row, glyphs;
  } strips[] = {{GLYPH_STRIP_1_ROW, GLYPH_STRIP_1_COUNT}, {GLYPH_STRIP_2_ROW, GLYPH_STRIP_2_COUNT}};
  for (const auto& strip : strips) {
    EXPECT_EQ(sheet_pixel(strip.first_row, 0), GLYPH_MARKER);
    int markers = 0;
    int ink_in_glyph = 0;
    for (int x = 0; x < GLYPH_SHEET_WIDTH; ++x) {
      // The strip's top row decides whether a column is a marker; the loop below then requires the
      // marker to fill the full glyph height.
      const bool marker = sheet_pixel(strip.first_row, x) == GLYPH_MARKER;
      for (int r = 0; r < GLYPH_ROWS; ++r) {
        const std::uint8_t v = sheet_pixel(strip.first_row + r, x);
        if (marker) {
          ASSERT_EQ(v, GLYPH_MARKER) << "marker column " << x << " row " << strip.first_row + r;
        } else if (markers > strip.glyphs) {
          ASSERT_EQ(v, 0) << "beyond the last glyph, column " << x;
        } else {
          ASSERT_TRUE(v == 0 || (v >= 3 && v <= 31)) << "column " << x << " row " << strip.first_row + r;
          ink_in_glyph += v != 0;
        }
      }
      if (marker) {
        // The first marker opens the strip and has no glyph before it.
        if (markers > 0) {
          EXPECT_GT(ink_in_glyph, 20) << "glyph before marker column " << x;
        }
        ink_in_glyph = 0;
        ++markers;
      }
    }
    // Markers stand on both sides of a glyph, so n glyphs need n + 1 of them.
    EXPECT_EQ(markers, strip.glyphs + 1) << "strip at row " << strip.first_row;
  }
  for (int row : {0, 29, 58}) {
    for (int x = 0; x < GLYPH_SHEET_WIDTH; ++x) ASSERT_EQ(sheet_pixel(row, x), 0) << row;
  }
}

TEST(GlyphSheetAsset, EveryLetterIsFound) {
  for (char c = 'a'; c <= 'z'; ++c) EXPECT_GT(find_glyph(assets::glyph_sheet, c).width, 2) << c;
}

}  // namespace
}  // namespace intro
