// The caption: sine spacing, glyph lookup by markers, opaque glyph boxes, the
// space, skipped characters, and the committed glyph sheet's caption width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "intro/caption.h"
#include "intro/embedded_assets.h"
#include "intro/frame_buffers.h"
#include "player/tick_count.h"

namespace intro {
namespace {

constexpr std::uint8_t UNTOUCHED = 0x07;  // frame pixels the caption must not write

// A small sheet with known glyphs: strip 1 glyph k is k + 1 columns wide,
// strip 2 glyph k is k + 2 wide. Pixel (r, j) of letter L (0 = a) holds
// 3 + L + 9r modulo 256, except row 1, which is background 0: row 0 stays
// clear of the marker value, and lower rows reach values whose drawn colour
// wraps past FFh.
int synthetic_width(int letter) { return letter < 17 ? letter + 1 : letter - 17 + 2; }
std::uint8_t synthetic_value(int letter, int r) {
  return r == 1 ? 0 : static_cast<std::uint8_t>(3 + letter + 9 * r);
}

std::vector<std::uint8_t> synthetic_sheet() {
  std::vector<std::uint8_t> sheet(GLYPH_SHEET_PIXELS_OFFSET + 59 * GLYPH_SHEET_WIDTH + 1, 0);
  const struct {
    int first_row, first_letter, count;
  } strips[] = {{GLYPH_STRIP_1_ROW, 0, 17}, {GLYPH_STRIP_2_ROW, 17, 9}};
  for (const auto& strip : strips) {
    std::uint8_t* rows = sheet.data() + GLYPH_SHEET_PIXELS_OFFSET + strip.first_row * GLYPH_SHEET_WIDTH;
    int column = 0;
    for (int r = 0; r < GLYPH_ROWS; ++r) rows[r * GLYPH_SHEET_WIDTH] = GLYPH_MARKER;
    for (int letter = strip.first_letter; letter < strip.first_letter + strip.count; ++letter) {
      for (int j = 1; j <= synthetic_width(letter); ++j) {
        for (int r = 0; r < GLYPH_ROWS; ++r) rows[r * GLYPH_SHEET_WIDTH + column + j] = synthetic_value(letter, r);
      }
      column += synthetic_width(letter) + 1;
      for (int r = 0; r < GLYPH_ROWS; ++r) rows[r * GLYPH_SHEET_WIDTH + column] = GLYPH_MARKER;
    }
  }
  return sheet;
}

void clear_frame() {
  std::fill(frame_buffer, frame_buffer + SCREEN_PIXELS, UNTOUCHED);
}

TEST(CaptionSpacing, AtTickZeroFollowsTheLetterPhases) {
  constexpr int expected[] = {6, 2, 12, 1, 8, 8, 1, 12, 2, 6, 10};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(caption_spacing(0, CAPTION_PHASE_STEP * k), expected[k]) << "letter " << k;
}

TEST(CaptionSpacing, SpansZeroToTwelveOverOnePeriod) {
  int lowest = 99, highest = -99;
  for (std::uint32_t tick = 0; tick < 1307; ++tick) {
    const int extra = caption_spacing(tick, 0);
    lowest = extra < lowest ? extra : lowest;
    highest = extra > highest ? extra : highest;
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 12);
}

TEST(CaptionGlyphs, LookupCountsMarkersWithinEachStrip) {
  const std::vector<std::uint8_t> sheet = synthetic_sheet();
  const std::uint8_t* pixels = sheet.data() + GLYPH_SHEET_PIXELS_OFFSET;
  struct Case {
    char letter;
    int row, column, width;
  };
  // a: after the first marker; q: glyph 16 of strip 1 (after 1+2+...+16 columns
  // and 17 markers); r and z: glyphs 0 and 8 of strip 2.
  constexpr Case cases[] = {{'a', GLYPH_STRIP_1_ROW, 1, 1},
                            {'q', GLYPH_STRIP_1_ROW, 136 + 17, 17},
                            {'r', GLYPH_STRIP_2_ROW, 1, 2},
                            {'z', GLYPH_STRIP_2_ROW, 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 9, 10}};
  for (const Case& c : cases) {
    const GlyphBox box = find_glyph(sheet.data(), c.letter);
    EXPECT_EQ(box.first_pixel, pixels + c.row * GLYPH_SHEET_WIDTH + c.column) << c.letter;
    EXPECT_EQ(box.width, c.width) << c.letter;
  }
  for (char other : {'A', '`', '{', ' ', '0', '\xff'}) {
    EXPECT_EQ(find_glyph(sheet.data(), other).width, 0) << int(other);
  }
}

TEST(CaptionDraw, BoxesAreOpaqueAndGapsFollowSpacingAndSpace) {
  const std::vector<std::uint8_t> sheet = synthetic_sheet();
  player::tick_count = 0;
  clear_frame();
  draw_caption_with(sheet.data(), CAPTION_TEXT);

  // Spacings at tick 0; the letter after the space ('g') has phase 4 800 and spacing 1.
  constexpr int spacing[] = {6, 2, 12, 1, 8, 8, 1, 12, 2, 6, 10};
  std::vector<std::uint8_t> expected(SCREEN_PIXELS, UNTOUCHED);
  int column = CAPTION_COLUMN;
  int letter_number = 0;
  std::vector<int> starts;
  for (const char* c = CAPTION_TEXT; *c != '\0'; ++c) {
    if (*c == ' ') {
      column += CAPTION_SPACE_WIDTH;
      continue;
    }
    const int letter = *c - 'a';
    starts.push_back(column);
    for (int r = 0; r < GLYPH_ROWS; ++r) {
      for (int j = 0; j < synthetic_width(letter); ++j) {
        expected[(CAPTION_ROW + r) * SCREEN_WIDTH + column + j] =
            static_cast<std::uint8_t>(synthetic_value(letter, r) + 0x20);
      }
    }
    column += synthetic_width(letter) + spacing[letter_number++];
  }
  // t(4) a(1) s(3) m(13) i(9) r(2), then 8 + 10 before g.
  EXPECT_EQ(starts, (std::vector<int>{20, 30, 33, 48, 62, 79, 99, 107, 124, 140, 151}));
  for (int k = 0; k < SCREEN_PIXELS; ++k) {
    ASSERT_EQ(frame_buffer[k], expected[k]) << "row " << k / SCREEN_WIDTH << " column " << k % SCREEN_WIDTH;
  }
}

TEST(CaptionDraw, CharactersWithoutGlyphAreSkipped) {
  const std::vector<std::uint8_t> sheet = synthetic_sheet();
  player::tick_count = 1234;
  clear_frame();
  draw_caption_with(sheet.data(), "ta sm");
  const std::vector<std::uint8_t> plain(frame_buffer, frame_buffer + SCREEN_PIXELS);
  clear_frame();
  draw_caption_with(sheet.data(), "tA`a 1s{m\xff");
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), frame_buffer));
}

// With the committed sheet, even the widest spacing after every letter keeps
// the pen, and so every glyph, on the caption's row.
TEST(CaptionCommittedSheet, WidestSpacingStaysOnTheRow) {
  int column = CAPTION_COLUMN;
  for (const char* c = CAPTION_TEXT; *c != '\0'; ++c) {
    if (*c == ' ') {
      column += CAPTION_SPACE_WIDTH;
      continue;
    }
    const GlyphBox box = find_glyph(assets::glyph_sheet, *c);
    ASSERT_GT(box.width, 0) << *c;
    column += box.width + 12;
  }
  EXPECT_LE(column, SCREEN_WIDTH - 1);
  std::printf("caption pen after the widest spacings: column %d\n", column);
}

TEST(CaptionCommittedSheet, DrawsOnlyWithinItsRowsAndNeverColourZero) {
  for (std::uint32_t tick : {0u, 700u, 0x6000u, 0xCA7Fu}) {
    player::tick_count = tick;
    clear_frame();
    draw_caption();
    for (int k = 0; k < SCREEN_PIXELS; ++k) {
      const int row = k / SCREEN_WIDTH, column = k % SCREEN_WIDTH;
      const bool inside = row >= CAPTION_ROW && row < CAPTION_ROW + GLYPH_ROWS && column >= CAPTION_COLUMN;
      if (!inside) {
        ASSERT_EQ(frame_buffer[k], UNTOUCHED) << "tick " << tick << " row " << row << " column " << column;
      } else if (frame_buffer[k] != UNTOUCHED) {
        // Glyph values 0 and 3..31 are drawn as caption ramp entries.
        ASSERT_TRUE(frame_buffer[k] == 0x20 || (frame_buffer[k] >= 0x23 && frame_buffer[k] <= 0x3F))
            << "tick " << tick << " row " << row << " column " << column;
      }
    }
  }
}

}  // namespace
}  // namespace intro

namespace intro {
namespace {

// The letters style over a picture: ink as 32 + v, a dark pixel next to ink
// (left, right, above, below) where no ink is, and every other pixel as the
// picture had it, at each row a release may choose.
TEST(CaptionLetters, InkAndAOnePixelEdgeOverThePicture) {
  for (const int row : {CAPTION_ROW, CAPTION_ROW_MIDDLE, CAPTION_ROW_BOTTOM}) {
    SCOPED_TRACE(row);
    for (int k = 0; k < SCREEN_PIXELS; ++k) frame_buffer[k] = static_cast<std::uint8_t>(k % 13);
    player::tick_count = 0x1234;
    draw_caption_letters_with(assets::glyph_sheet, CAPTION_TEXT, row);

    // Where the ink lies, placed as draw_caption_with places the boxes.
    std::vector<int> ink(SCREEN_PIXELS, -1);  // the glyph value there
    int column = CAPTION_COLUMN;
    std::int32_t phase = 0;
    for (const char* c = CAPTION_TEXT; *c != '\0'; ++c) {
      if (*c == ' ') {
        column += CAPTION_SPACE_WIDTH;
        continue;
      }
      const GlyphBox glyph = find_glyph(assets::glyph_sheet, *c);
      for (int r = 0; r < GLYPH_ROWS; ++r) {
        for (int j = 0; j < glyph.width; ++j) {
          const std::uint8_t v = glyph.first_pixel[r * GLYPH_SHEET_WIDTH + j];
          if (v != 0) ink[(row + r) * SCREEN_WIDTH + column + j] = v;
        }
      }
      column += glyph.width + caption_spacing(0x1234, phase);
      phase += CAPTION_PHASE_STEP;
    }
    int inked = 0, edged = 0;
    for (int k = 0; k < SCREEN_PIXELS; ++k) {
      const bool near = (k >= SCREEN_WIDTH && ink[k - SCREEN_WIDTH] >= 0) || (k % SCREEN_WIDTH > 0 && ink[k - 1] >= 0) ||
                        (k % SCREEN_WIDTH < SCREEN_WIDTH - 1 && ink[k + 1] >= 0) ||
                        (k + SCREEN_WIDTH < SCREEN_PIXELS && ink[k + SCREEN_WIDTH] >= 0);
      std::uint8_t want = static_cast<std::uint8_t>(k % 13);
      if (ink[k] >= 0) {
        want = static_cast<std::uint8_t>(ink[k] + CAPTION_COLOUR_BASE);
        ++inked;
      } else if (near) {
        want = CAPTION_EDGE_COLOUR;
        ++edged;
      }
      ASSERT_EQ(frame_buffer[k], want) << "row " << k / SCREEN_WIDTH << " column " << k % SCREEN_WIDTH;
    }
    EXPECT_GT(inked, 500);
    EXPECT_GT(edged, 300);
  }
}

}  // namespace
}  // namespace intro
