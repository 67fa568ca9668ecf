// The caption: glyph boxes copied opaque from the GlyphSheet, separated by a
// sine spacing that every letter samples at its own phase.
#include "intro/caption.h"

#include "intro/embedded_assets.h"
#include "intro/frame_buffers.h"
#include "platform/platform.h"
#include "player/tick_count.h"

namespace intro {

GlyphBox find_glyph(const std::uint8_t* glyph_sheet, char c) {
  // Unsigned 8-bit index: characters below 'a' wrap to large values.
  std::uint8_t idx = static_cast<std::uint8_t>(c - 'a');
  if (idx >= GLYPH_STRIP_1_COUNT + GLYPH_STRIP_2_COUNT) return {nullptr, 0};
  int strip_row = GLYPH_STRIP_1_ROW;
  if (idx >= GLYPH_STRIP_1_COUNT) {
    strip_row = GLYPH_STRIP_2_ROW;
    idx = static_cast<std::uint8_t>(idx - GLYPH_STRIP_1_COUNT);
  }
  const std::uint8_t* row =
      glyph_sheet + GLYPH_SHEET_PIXELS_OFFSET + strip_row * GLYPH_SHEET_WIDTH;

  // The glyph starts after marker idx + 1 (counted from 1) and ends before the next one.
  int markers = 0;
  int column = 0;
  while (column < GLYPH_SHEET_WIDTH && markers <= idx) {
    if (row[column] == GLYPH_MARKER) ++markers;
    ++column;
  }
  if (markers <= idx) return {nullptr, 0};
  const int start = column;
  while (column < GLYPH_SHEET_WIDTH && row[column] != GLYPH_MARKER) ++column;
  if (column == GLYPH_SHEET_WIDTH) return {nullptr, 0};
  return {row + start, column - start};
}

int caption_spacing(std::uint32_t tick, std::int32_t letter_phase) {
  const double angle = (static_cast<double>(tick) + static_cast<double>(letter_phase)) / 208.0;
  return platform::round_half_even((platform::sin(angle) + 1.0) * 6.0);
}

void draw_caption_with(const std::uint8_t* glyph_sheet, const char* text) {
  std::int32_t letter_phase = 0;
  std::uint8_t* pen = frame_buffer + CAPTION_ROW * SCREEN_WIDTH + CAPTION_COLUMN;
  for (; *text != '\0'; ++text) {
    if (*text == ' ') {
      pen += CAPTION_SPACE_WIDTH;
      continue;
    }
    const GlyphBox glyph = find_glyph(glyph_sheet, *text);
    if (glyph.width == 0) continue;

    // Opaque copy: background pixels are written too, all as 32 + v.
    for (int r = 0; r < GLYPH_ROWS; ++r) {
      const std::uint8_t* source = glyph.first_pixel + r * GLYPH_SHEET_WIDTH;
      std::uint8_t* target = pen + r * SCREEN_WIDTH;
      for (int j = 0; j < glyph.width; ++j) {
        target[j] = static_cast<std::uint8_t>(source[j] + CAPTION_COLOUR_BASE);
      }
    }
    pen += glyph.width;

    const std::uint32_t tick = player::tick_count;
    pen += caption_spacing(tick, letter_phase);
    letter_phase += CAPTION_PHASE_STEP;
  }
}

void draw_caption() { draw_caption_with(assets::glyph_sheet, CAPTION_TEXT); }

}  // namespace intro
