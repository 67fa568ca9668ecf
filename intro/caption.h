// The caption: one line of bitmap glyphs near the top of the frame whose
// letter spacing breathes with a sine of tick_count.
#pragma once

#include <cstdint>

#include "caption_text.h"  // CAPTION_TEXT, generated from the caption asset

namespace intro {

// GlyphSheet: an HSI raw image; the intro reads only its pixel rows.
inline constexpr std::uint32_t GLYPH_SHEET_PIXELS_OFFSET = 800;
inline constexpr int GLYPH_SHEET_WIDTH = 320;
inline constexpr int GLYPH_ROWS = 28;         // every glyph is this tall
inline constexpr int GLYPH_STRIP_1_ROW = 1;   // a to q
inline constexpr int GLYPH_STRIP_2_ROW = 30;  // r to z
inline constexpr int GLYPH_STRIP_1_COUNT = 17;
inline constexpr int GLYPH_STRIP_2_COUNT = 9;
inline constexpr std::uint8_t GLYPH_MARKER = 0x20;  // boundary byte in a strip's first row

inline constexpr int CAPTION_COLUMN = 20;
inline constexpr int CAPTION_ROW = 6;  // the top row; a release may place it in the middle or at the bottom
inline constexpr int CAPTION_ROW_MIDDLE = (200 - GLYPH_ROWS) / 2;   // 86
inline constexpr int CAPTION_ROW_BOTTOM = 200 - GLYPH_ROWS - CAPTION_ROW;  // 166, as far from the bottom
inline constexpr int CAPTION_SPACE_WIDTH = 10;
inline constexpr std::int32_t CAPTION_PHASE_STEP = 800;  // letter_phase added after each letter
inline constexpr std::uint8_t CAPTION_COLOUR_BASE = 0x20;  // glyph value v is drawn as 32 + v

// Where a glyph lies in its strip: its first row and its width in columns
// (the columns strictly between two markers).
struct GlyphBox {
  const std::uint8_t* first_pixel;  // strip row 0, first glyph column
  int width;
};

// Finds the glyph of lower-case letter c by scanning its strip's first row for
// markers. Returns width 0 when c is not a to z or its markers are missing
// within the strip's 320 columns.
GlyphBox find_glyph(const std::uint8_t* glyph_sheet, char c);

// The extra gap after a letter: (sin((tick + letter_phase) / 208) + 1) x 6,
// to the nearest integer with halves to even; 0 to 12.
int caption_spacing(std::uint32_t tick, std::int32_t letter_phase);

// Draws `text` into frame_buffer from `glyph_sheet`, reading
// player::tick_count once per letter. Characters other than a to z and the
// space have no glyph and are skipped: they draw nothing and move nothing.
void draw_caption_with(const std::uint8_t* glyph_sheet, const char* text);

// The caption's letters only, over what the frame holds: every glyph pixel
// of a value other than 0 (its ink) drawn as 32 + v, and every pixel next to
// ink (left, right, above, below) that is not ink itself as the caption
// ramp's darkest entry, a one-pixel edge that keeps the letters readable on
// any picture. Spacing and placement as draw_caption_with, from `row`.
inline constexpr std::uint8_t CAPTION_EDGE_COLOUR = CAPTION_COLOUR_BASE + 31;
void draw_caption_letters_with(const std::uint8_t* glyph_sheet, const char* text, int row);

// Whether draw_caption's last caption in the letters style came from its
// glyph images (made once per caption where letter_images has room for
// them) rather than glyph pixel by pixel.
bool caption_letters_from_images();

// Which of `count` captions a frame begun at `tick` shows: each an equal
// share of the timeline up to `end_tick`, the last one to the end.
int caption_index(std::uint32_t tick, int count, std::uint32_t end_tick);

// Draws the run's caption for this frame (caption_index of tick_count, read
// once here, so one frame shows one caption whole) from the run's GlyphSheet,
// at the row the run's settings give.
void draw_caption();

// False when no pixel of either glyph strip (the rows draw_caption_with can
// copy) is drawn as colour 0, so a caption from this sheet never leaves a
// pixel for the blob layer to show through.
bool caption_may_draw_colour_0(const std::uint8_t* glyph_sheet);

}  // namespace intro
