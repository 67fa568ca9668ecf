// The caption: glyph boxes copied opaque from the GlyphSheet, separated by a
// sine spacing that every letter samples at its own phase.
#include "intro/caption.h"

#include <array>
#include <utility>

#include "intro/content.h"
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

// A whole glyph box, row by row.
void copy_glyph(std::uint8_t* pen, GlyphBox glyph) {
  for (int r = 0; r < GLYPH_ROWS; ++r) {
    copy_glyph_row(pen + r * SCREEN_WIDTH, glyph.first_pixel + r * GLYPH_SHEET_WIDTH, glyph.width);
  }
}

// A glyph box of WIDTH columns whose values are all below 20h, where adding
// 20h is setting bit 5: four bytes at a time with one OR, then a pair and a
// single byte, unrolled.
template <int WIDTH>
void copy_glyph_below_20h(std::uint8_t* pen, const std::uint8_t* source) {
  constexpr std::uint32_t base = 0x01010101u * CAPTION_COLOUR_BASE;
  static_assert(SCREEN_WIDTH == GLYPH_SHEET_WIDTH, "frame and sheet rows advance together");
  for (int at = 0; at != GLYPH_ROWS * SCREEN_WIDTH; at += SCREEN_WIDTH) {
#pragma GCC unroll 8
    for (int j = 0; j + 4 <= WIDTH; j += 4) store32(pen + at + j, load32(source + at + j) | base);
    constexpr int rest = WIDTH & ~3;
    if constexpr ((WIDTH & 2) != 0) {
      std::uint16_t pair;
      __builtin_memcpy(&pair, source + at + rest, 2);
      pair = static_cast<std::uint16_t>(pair | base);
      __builtin_memcpy(pen + at + rest, &pair, 2);
    }
    if constexpr ((WIDTH & 1) != 0) {
      pen[at + WIDTH - 1] = static_cast<std::uint8_t>(source[at + WIDTH - 1] | CAPTION_COLOUR_BASE);
    }
  }
}

// copy_glyph_below_20h by width, 1 to MAX_UNROLLED_WIDTH.
constexpr int MAX_UNROLLED_WIDTH = 32;
using GlyphCopy = void (*)(std::uint8_t*, const std::uint8_t*);
template <int... W>
constexpr auto glyph_copies(std::integer_sequence<int, W...>) {
  return std::array<GlyphCopy, sizeof...(W)>{copy_glyph_below_20h<W + 1>...};
}
constexpr std::array<GlyphCopy, MAX_UNROLLED_WIDTH> GLYPH_COPIES =
    glyph_copies(std::make_integer_sequence<int, MAX_UNROLLED_WIDTH>{});

// Draws `text`; glyph_of(k, c) gives the box of letter c at index k, and
// copy(pen, box) draws it.
template <typename GlyphOf, typename Copy>
void draw_text(const char* text, GlyphOf glyph_of, Copy copy) {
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
    copy(pen, glyph);
    pen += glyph.width;

    const std::uint32_t tick = player::tick_count;
    pen += caption_spacing(tick, letter_phase);
    letter_phase += CAPTION_PHASE_STEP;
  }
}

// The glyph boxes of the run's caption, which never changes while it runs:
// looked up once, at its first frame, with whether all their values lie below
// 20h and their widths within the unrolled copies.
GlyphBox caption_boxes[block::MAX_CAPTION_BYTES];
std::uint32_t caption_boxes_of = 0;  // content_serial() they were found for
bool caption_boxes_below_20h = false;

bool box_below_20h(GlyphBox glyph) {
  if (glyph.width > MAX_UNROLLED_WIDTH) return false;
  for (int r = 0; r < GLYPH_ROWS; ++r) {
    for (int j = 0; j < glyph.width; ++j) {
      if (glyph.first_pixel[r * GLYPH_SHEET_WIDTH + j] >= CAPTION_COLOUR_BASE) return false;
    }
  }
  return true;
}

}  // namespace

void draw_caption_with(const std::uint8_t* glyph_sheet, const char* text) {
  draw_text(text, [glyph_sheet](int, char c) { return find_glyph(glyph_sheet, c); }, copy_glyph);
}

void draw_caption() {
  const char* text = content().captions[0];
  const std::uint8_t* sheet = content().glyph_sheet;
  if (caption_boxes_of != content_serial()) {
    caption_boxes_below_20h = true;
    for (int k = 0; text[k] != '\0' && k < static_cast<int>(block::MAX_CAPTION_BYTES); ++k) {
      caption_boxes[k] = find_glyph(sheet, text[k]);
      if (!box_below_20h(caption_boxes[k])) caption_boxes_below_20h = false;
    }
    caption_boxes_of = content_serial();
  }
  const auto box_of = [](int k, char) { return caption_boxes[k]; };
  if (!caption_boxes_below_20h) {
    draw_text(text, box_of, copy_glyph);
    return;
  }
  draw_text(text, box_of,
            [](std::uint8_t* pen, GlyphBox glyph) { GLYPH_COPIES[glyph.width - 1](pen, glyph.first_pixel); });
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
