// The caption: glyph boxes copied opaque from the GlyphSheet, separated by a
// sine spacing that every letter samples at its own phase.
#include "intro/caption.h"

#include "intro/embedded_assets.h"
#include "intro/frame_buffers.h"
#include "intro/unaligned.h"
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

namespace {

// One glyph row, every byte v drawn as (32 + v) mod 256, four at a time: the
// low seven bits plus 20h stay below 100h, so no carry leaves its byte, and
// the top bit is added back with an exclusive or.
void copy_glyph_row(std::uint8_t* target, const std::uint8_t* source, int width) {
  constexpr std::uint32_t base = 0x01010101u * CAPTION_COLOUR_BASE;
  int j = 0;
  for (; j + 4 <= width; j += 4) {
    const std::uint32_t v = load32(source + j);
    store32(target + j, ((v & 0x7F7F7F7Fu) + base) ^ (v & 0x80808080u));
  }
  for (; j < width; ++j) target[j] = static_cast<std::uint8_t>(source[j] + CAPTION_COLOUR_BASE);
}

// Draws `text`; glyph_of(k, c) gives the box of letter c at index k.
template <typename GlyphOf>
void draw_text(const char* text, GlyphOf glyph_of) {
  std::int32_t letter_phase = 0;
  std::uint8_t* pen = frame_buffer + CAPTION_ROW * SCREEN_WIDTH + CAPTION_COLUMN;
  for (int k = 0; text[k] != '\0'; ++k) {
    if (text[k] == ' ') {
      pen += CAPTION_SPACE_WIDTH;
      continue;
    }
    const GlyphBox glyph = glyph_of(k, text[k]);
    if (glyph.width == 0) continue;

    // Opaque copy: background pixels are written too, all as 32 + v.
    for (int r = 0; r < GLYPH_ROWS; ++r) {
      copy_glyph_row(pen + r * SCREEN_WIDTH, glyph.first_pixel + r * GLYPH_SHEET_WIDTH, glyph.width);
    }
    pen += glyph.width;

    const std::uint32_t tick = player::tick_count;
    pen += caption_spacing(tick, letter_phase);
    letter_phase += CAPTION_PHASE_STEP;
  }
}

constexpr int CAPTION_LENGTH = sizeof CAPTION_TEXT - 1;

// The glyph boxes of CAPTION_TEXT in the embedded sheet, which never
// changes: looked up once, at the first caption.
GlyphBox caption_boxes[CAPTION_LENGTH];
bool caption_boxes_found = false;

}  // namespace

void draw_caption_with(const std::uint8_t* glyph_sheet, const char* text) {
  draw_text(text, [glyph_sheet](int, char c) { return find_glyph(glyph_sheet, c); });
}

void draw_caption() {
  if (!caption_boxes_found) {
    for (int k = 0; k < CAPTION_LENGTH; ++k) caption_boxes[k] = find_glyph(assets::glyph_sheet, CAPTION_TEXT[k]);
    caption_boxes_found = true;
  }
  draw_text(CAPTION_TEXT, [](int k, char) { return caption_boxes[k]; });
}

bool caption_may_draw_colour_0(const std::uint8_t* glyph_sheet) {
  // A glyph pixel v is drawn as (32 + v) mod 256: colour 0 for v = E0h.
  constexpr std::uint8_t drawn_as_0 = static_cast<std::uint8_t>(0x100 - CAPTION_COLOUR_BASE);
  constexpr int strip_rows[] = {GLYPH_STRIP_1_ROW, GLYPH_STRIP_2_ROW};
  for (const int strip_row : strip_rows) {
    const std::uint8_t* row = glyph_sheet + GLYPH_SHEET_PIXELS_OFFSET + strip_row * GLYPH_SHEET_WIDTH;
    for (int k = 0; k < GLYPH_ROWS * GLYPH_SHEET_WIDTH; ++k) {
      if (row[k] == drawn_as_0) return true;
    }
  }
  return false;
}

}  // namespace intro
