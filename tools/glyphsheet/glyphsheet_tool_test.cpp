// Tests of the glyph sheet tool: settings, ink mapping, strip layout and its
// refusals, the HSI header, and rendering with the committed settings.
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hsi.h"
#include "render.h"
#include "settings.h"
#include "sheet.h"

namespace glyphsheet {
namespace {

// --- Settings ---

TEST(GlyphSheetSettings, ParsesAllKeysWithCommentsAndBlankLines) {
  // One text covers the accepted variations: a comment line, a comment after a value, a blank
  // line, and `=` with and without spaces around it. The font path must come back without the
  // trailing comment or the space before it.
  Settings s;
  std::string error;
  ASSERT_TRUE(parse_settings("# header\nfont = a/b.ttf  # face\n\npixel_size=23\nbaseline = 21\npadding = 1\n",
                             "g.txt", s, error))
      << error;
  EXPECT_EQ(s.font_path, "a/b.ttf");
  EXPECT_EQ(s.pixel_size, 23);
  EXPECT_EQ(s.baseline, 21);
  EXPECT_EQ(s.padding, 1);
}

// One refused settings text and the whole message it must give. The message is compared for
// equality, so a change of wording in the parser has to be made here too.
struct BadSettings {
  const char* text;
  const char* expected_error;
};
// GoogleTest finds this by argument-dependent lookup when it prints a test parameter, so it must
// stay in the namespace of BadSettings. Line breaks come out as \n, which keeps each parameter on
// one line of the test listing.
void PrintTo(const BadSettings& c, std::ostream* os) {
  for (const char* p = c.text; *p; ++p) *os << (*p == '\n' ? std::string("\\n") : std::string(1, *p));
}

class GlyphSheetBadSettings : public ::testing::TestWithParam<BadSettings> {};

TEST_P(GlyphSheetBadSettings, NamesFileLineAndProblem) {
  Settings s;
  std::string error;
  EXPECT_FALSE(parse_settings(GetParam().text, "g.txt", s, error));
  EXPECT_EQ(error, GetParam().expected_error);
}

// Three of the four required keys, each valid, so that parsing gets to the end of the text and
// only the absent `padding` can be reported. That message names the file without a line number, as
// no single line is at fault.
constexpr const char* KEYS = "font = f.ttf\npixel_size = 20\nbaseline = 20\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, GlyphSheetBadSettings,
    ::testing::Values(
        BadSettings{"font f.ttf\n", "g.txt:1: expected 'key = value', got 'font f.ttf'"},
        BadSettings{"\ncolour = 3\n", "g.txt:2: unknown key 'colour'"},
        BadSettings{"pixel_size = 2x\n", "g.txt:1: 'pixel_size' must be a whole number from 4 to 200, got '2x'"},
        BadSettings{"baseline = 28\n", "g.txt:1: 'baseline' must be a whole number from 0 to 27, got '28'"},
        BadSettings{"padding = 1\npadding = 2\n", "g.txt:2: 'padding' given twice"},
        BadSettings{"font =\n", "g.txt:1: 'font' needs a path"},
        BadSettings{KEYS, "g.txt: missing key 'padding'"},
        BadSettings{"pixel_size = 20\nbaseline = 20\npadding = 0\n", "g.txt: missing key 'font'"}));

// --- Ink mapping ---

TEST(GlyphSheetInk, CoverageMapsToRampStepsWithFaintestAsBackground) {
  struct Case {
    std::uint8_t coverage, level;
  };
  // The levels agree with coverage x 31 / 255 rounded to the nearest step: 24 gives 2.9, so 3, and
  // 128 gives 15.6, so 16. By that rule 20 would give 2, but such faint coverage has to become
  // background, 0.
  constexpr Case cases[] = {{0, 0}, {20, 0}, {24, 3}, {128, 16}, {246, 30}, {255, 31}};
  // The cast makes a failing case print its coverage as a number; a std::uint8_t would be streamed
  // as a character.
  for (const Case& c : cases) EXPECT_EQ(ink_level(c.coverage), c.level) << int(c.coverage);
}

// --- Layout ---

// 26 glyphs a..z, each `width` columns of full coverage, `rows` tall, `top` above the baseline.
std::vector<GlyphBitmap> solid_glyphs(int width, int rows, int top) {
  std::vector<GlyphBitmap> glyphs;
  for (char c = 'a'; c <= 'z'; ++c) {
    GlyphBitmap g;
    g.letter = c;
    g.width = width;
    g.rows = rows;
    g.top = top;
    // Coverage holds rows x width bytes, so a test that changes a glyph's width afterwards must
    // assign the coverage again. `advance` stays 0 here.
    g.coverage.assign(static_cast<std::size_t>(width * rows), 255);
    glyphs.push_back(g);
  }
  return glyphs;
}

TEST(GlyphSheetLayout, MarkersFrameEveryGlyphInAllStripRows) {
  std::vector<std::uint8_t> pixels;
  std::string error;
  // Boxes of 4 + 2 x 1 padding = 6 columns, so markers every 7 columns.
  ASSERT_TRUE(build_sheet(solid_glyphs(4, 10, 8), 20, 1, pixels, error)) << error;
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(STORED_PIXELS));
  // The 26 letters split into a to q and r to z.
  const struct {
    int first_row, glyphs;
  } strips[] = {{STRIP_1_ROW, 17}, {STRIP_2_ROW, 9}};
  for (const auto& strip : strips) {
    for (int r = 0; r < STRIP_ROWS; ++r) {
      for (int x = 0; x < SHEET_WIDTH; ++x) {
        const std::uint8_t v = pixels[(strip.first_row + r) * SHEET_WIDTH + x];
        // A strip has one marker more than it has glyphs, because neighbours share one and the
        // last box is closed too. With 17 glyphs they stand at columns 0, 7, ... 119, with 9 at 0,
        // 7, ... 63.
        const bool marker = x % 7 == 0 && x / 7 <= strip.glyphs;
        // Ink: strip rows 12..21 (baseline 20, top 8, 10 rows), glyph columns 2..5 of each box.
        const bool ink = !marker && x < 7 * strip.glyphs && r >= 12 && r < 22 && x % 7 >= 2 && x % 7 <= 5;
        EXPECT_EQ(v, marker ? MARKER : ink ? INK_MAX : 0) << "row " << strip.first_row + r << " column " << x;
      }
    }
  }
  // Rows outside the strips stay blank.
  for (int row : {0, 29, 58}) {
    for (int x = 0; x < SHEET_WIDTH; ++x) EXPECT_EQ(pixels[row * SHEET_WIDTH + x], 0) << row;
  }
}

TEST(GlyphSheetLayout, RefusesGlyphsThatLeaveTheirStrip) {
  struct Case {
    int width, rows, top, baseline;
    const char* error;
  };
  // A glyph's first strip row is baseline - top. In the first case that is 20 - 22 = -2, two rows
  // too high. In the second it is 15, and 20 rows from there end at 35, 7 past the strip's 28.
  const Case cases[] = {
      {4, 10, 22, 20, "glyph 'a' rises 2 row(s) above its 28-row strip; lower the pixel size or move the baseline down"},
      {4, 20, 5, 20, "glyph 'a' reaches 7 row(s) below its 28-row strip; lower the pixel size or move the baseline up"},
      // 17 boxes of 18 columns and 18 markers: 324 columns.
      {16, 10, 8, 20, "strip 1 needs 324 columns with its markers, more than 320; lower the pixel size or the padding"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> pixels;
    std::string error;
    EXPECT_FALSE(build_sheet(solid_glyphs(c.width, c.rows, c.top), c.baseline, 1, pixels, error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(pixels.empty());
  }
}

TEST(GlyphSheetLayout, RefusesAnOverWideSecondStrip) {
  std::vector<GlyphBitmap> glyphs = solid_glyphs(4, 10, 8);
  // `w` lies in the second strip, so the first still fits. With no padding the second needs 8 x 4
  // + 300 columns for its glyphs and 10 for its markers, 342 in all.
  glyphs['w' - 'a'].width = 300;
  glyphs['w' - 'a'].coverage.assign(300 * 10, 255);
  std::vector<std::uint8_t> pixels;
  std::string error;
  EXPECT_FALSE(build_sheet(glyphs, 20, 0, pixels, error));
  // Searching backwards from position 0 can match only at the start, so this tests the message's
  // prefix.
  EXPECT_EQ(error.rfind("strip 2 needs 342 columns", 0), 0u) << error;
}

TEST(GlyphSheetLayout, FurtherStripsHoldTheSpaceAndTheOtherCharactersInOrder) {
  const std::string extra = EXTRA_CHARACTERS;
  std::vector<GlyphBitmap> extras = solid_glyphs(4, 10, 8);
  extras.resize(extra.size(), extras[0]);
  // The font's space (advance 7) is widened to the widest letter gap; a
  // wider one stays as wide.
  for (const int advance : {7, 15}) {
    // The space keeps the solid 4 x 10 coverage it was copied with, so the blank box checked below
    // shows that its bitmap is not drawn.
    extras[0].advance = advance;
    std::vector<std::uint8_t> pixels;
    std::string error;
    ASSERT_TRUE(build_extended_sheet(solid_glyphs(4, 10, 8), extras, 20, 1, pixels, error)) << error;
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(EXTENDED_STORED_PIXELS));
    // Read back by markers, strip by strip: every character once, in order.
    std::vector<int> widths;
    for (int strip = 0; strip < EXTRA_STRIPS; ++strip) {
      const std::uint8_t* row = pixels.data() + (EXTRA_FIRST_ROW + strip * STRIP_PITCH) * SHEET_WIDTH;
      // The glyphs' ink starts at strip row 12, so the strip's first row holds nothing but markers
      // and background. A strip without a marker in column 0 is unused and ends the reading.
      if (row[0] != MARKER) break;
      for (int column = 1, start = 1; column < SHEET_WIDTH; ++column) {
        // Each marker closes one box and opens the next: after the marker in column 0, one in
        // column 7 gives 7 - 1 = 6 columns, and the next box starts at 8.
        if (row[column] == MARKER) widths.push_back(column - start), start = column + 1;
      }
    }
    ASSERT_EQ(widths.size(), extra.size());
    // The space's box is exactly this wide, with no padding added, whereas the others measure 4 +
    // 2 x 1 = 6.
    EXPECT_EQ(widths[0], std::max(SPACE_MIN_WIDTH, advance));
    for (std::size_t k = 1; k < widths.size(); ++k) EXPECT_EQ(widths[k], 6) << extra[k];
    // The space's box is blank.
    const std::uint8_t* space = pixels.data() + EXTRA_FIRST_ROW * SHEET_WIDTH + 1;
    for (int r = 0; r < STRIP_ROWS; ++r) {
      for (int j = 0; j < widths[0]; ++j) EXPECT_EQ(space[r * SHEET_WIDTH + j], 0);
    }
  }
}

TEST(GlyphSheetLayout, RefusesCharactersBeyondTheFurtherStrips) {
  const std::string extra = EXTRA_CHARACTERS;
  std::vector<GlyphBitmap> extras = solid_glyphs(20, 10, 8);
  extras.resize(extra.size(), extras[0]);
  std::vector<std::uint8_t> pixels;
  std::string error;
  // Boxes of 22 columns and their markers: 13 to a strip, 52 in four, 49
  // needed; of 30 columns: 10 to a strip, 40 in four.
  EXPECT_TRUE(build_extended_sheet(solid_glyphs(4, 10, 8), extras, 20, 1, pixels, error)) << error;
  for (GlyphBitmap& g : extras) g.width = 28, g.coverage.assign(28 * 10, 255);
  EXPECT_FALSE(build_extended_sheet(solid_glyphs(4, 10, 8), extras, 20, 1, pixels, error));
  EXPECT_NE(error.find("of the characters"), std::string::npos) << error;
  EXPECT_NE(error.find("do not fit in the sheet's 4 more strips"), std::string::npos) << error;
}

// --- HSI container ---

TEST(GlyphSheetHsi, HeaderDeclares320By200With256ColoursThenPixels) {
  const std::vector<std::uint8_t> pixels(STORED_PIXELS, 7);
  const std::vector<std::uint8_t> image = hsi_image(pixels);
  // After the six letters come big-endian pairs: version 0, 4; width 1, 64, which is 256 + 64 =
  // 320; height 0, 200; and palette size 1, 0, which is 256.
  const std::vector<std::uint8_t> header = {'m', 'h', 'w', 'a', 'n', 'h', 0, 4, 1, 64, 0, 200, 1, 0};
  ASSERT_EQ(image.size(), static_cast<std::size_t>(HSI_HEADER_BYTES + STORED_PIXELS));
  EXPECT_TRUE(std::equal(header.begin(), header.end(), image.begin()));
  for (int k = 14; k < 32; ++k) EXPECT_EQ(image[k], 0) << k;
  // Palette entry 0 is the caption ramp's pale yellow, entry 31 its dark blue.
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 32, image.begin() + 35), (std::vector<std::uint8_t>{255, 255, 161}));
  // Entry 31 starts 3 x 31 = 93 bytes into the palette. Its red and green are DAC level 63 - 62 =
  // 1, and 1 x 255 / 63 is cut to 4; blue is level 40, cut to 161.
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 32 + 93, image.begin() + 32 + 96), (std::vector<std::uint8_t>{4, 4, 161}));
  EXPECT_EQ(image[HSI_HEADER_BYTES], 7);
}

// --- Rendering with the committed font ---

Settings committed_settings() {
  std::ifstream in(GLYPH_SETTINGS);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Settings s;
  std::string error;
  // ASSERT_TRUE needs a function returning void, so a failure is recorded here and the test goes
  // on with whatever settings were read.
  EXPECT_TRUE(parse_settings(text, GLYPH_SETTINGS, s, error)) << error;
  return s;
}

TEST(GlyphSheetRender, CommittedSettingsFitAndOversizeIsRefused) {
  Settings s = committed_settings();
  if (!std::ifstream(s.font_path)) GTEST_SKIP() << s.font_path << " is not installed";
  std::vector<GlyphBitmap> glyphs;
  std::string error;
  ASSERT_TRUE(render_letters(s, glyphs, error)) << error;
  ASSERT_EQ(glyphs.size(), 26u);
  std::vector<std::uint8_t> pixels;
  EXPECT_TRUE(build_sheet(glyphs, s.baseline, s.padding, pixels, error)) << error;

  // 40 is within the range the parser accepts, so rendering still succeeds and the refusal has to
  // come from the layout.
  s.pixel_size = 40;
  ASSERT_TRUE(render_letters(s, glyphs, error)) << error;
  pixels.clear();
  EXPECT_FALSE(build_sheet(glyphs, s.baseline, s.padding, pixels, error));
  // Refusals for height and for width both contain this word, so the test does not depend on which
  // limit the font exceeds first.
  EXPECT_NE(error.find("strip"), std::string::npos) << error;
}

TEST(GlyphSheetRender, CommittedFontHoldsEveryCaptionCharacter) {
  const Settings s = committed_settings();
  if (!std::ifstream(s.font_path)) GTEST_SKIP() << s.font_path << " is not installed";
  std::vector<GlyphBitmap> letters, extras;
  std::string error;
  ASSERT_TRUE(render_letters(s, letters, error)) << error;
  ASSERT_TRUE(render_characters(s, EXTRA_CHARACTERS, extras, error)) << error;
  std::vector<std::uint8_t> pixels;
  EXPECT_TRUE(build_extended_sheet(letters, extras, s.baseline, s.padding, pixels, error)) << error;
  // Strips 1 and 2 are the sheet of a to z alone, byte for byte.
  std::vector<std::uint8_t> ours;
  ASSERT_TRUE(build_sheet(letters, s.baseline, s.padding, ours, error)) << error;
  EXPECT_TRUE(std::equal(ours.begin(), ours.end() - 1, pixels.begin()));
}

TEST(GlyphSheetRender, NamesAFontFileItCannotOpen) {
  Settings s = committed_settings();
  s.font_path = "/nonexistent/face.ttf";
  std::vector<GlyphBitmap> glyphs;
  std::string error;
  EXPECT_FALSE(render_letters(s, glyphs, error));
  // The path is followed by the system's own text for a missing file. No skip is needed, as the
  // installed font is never opened.
  EXPECT_EQ(error, "/nonexistent/face.ttf: No such file or directory");
}

}  // namespace
}  // namespace glyphsheet
