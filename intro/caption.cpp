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
void draw_text(const char* text, GlyphOf glyph_of, Copy copy, int row = CAPTION_ROW) {
  std::int32_t letter_phase = 0;
  std::uint8_t* pen = frame_buffer + row * SCREEN_WIDTH + CAPTION_COLUMN;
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

namespace {

constexpr int LETTERS = 26;

// The letters style from images (in letter_images, where the picture's
// copies have room): per letter an edge and an ink image of its box and a
// pixel around it, each as values and a mask (FFh where the frame stays), so
// a frame draws four pixels with a load, an AND, an OR and a store instead of
// testing every glyph pixel.
constexpr int IMAGE_ROWS = GLYPH_ROWS + 2;

struct LetterImage {
  const std::uint8_t* edge_values;  // then edge mask, ink values, ink mask; nullptr: none
  int units;                        // 32-bit units per image row
};

// What the run's glyph sheet gives each letter a to z, found once per
// content (at its first caption, so a caption's switch costs no lookups):
// its box, whether its values lie below 20h within the unrolled copies, and
// in the letters style its image where there was room.
struct Letters {
  GlyphBox box[LETTERS];
  bool below_20h[LETTERS];
  LetterImage image[LETTERS];
};
Letters letters;
std::uint32_t letters_of = 0;  // content_serial() they were found for

int letter_of(char c) {
  const auto idx = static_cast<std::uint8_t>(c - 'a');
  return idx < LETTERS ? idx : -1;
}

// Both images of `glyph` at `at` (4 planes of `units` x 4 x IMAGE_ROWS).
void make_letter_image(GlyphBox glyph, std::uint8_t* at, int units) {
  const std::uint32_t plane = static_cast<std::uint32_t>(units * 4 * IMAGE_ROWS);
  std::uint8_t* edge_values = at;
  std::uint8_t* edge_mask = edge_values + plane;
  std::uint8_t* ink_values = edge_mask + plane;
  std::uint8_t* ink_mask = ink_values + plane;
  __builtin_memset(edge_values, 0, plane);
  __builtin_memset(edge_mask, 0xFF, plane);
  __builtin_memset(ink_values, 0, plane);
  __builtin_memset(ink_mask, 0xFF, plane);
  const int stride = units * 4;
  for (int r = 0; r < GLYPH_ROWS; ++r) {
    for (int j = 0; j < glyph.width; ++j) {
      const std::uint8_t v = glyph.first_pixel[r * GLYPH_SHEET_WIDTH + j];
      if (v == 0) continue;
      const int pixel = (r + 1) * stride + j + 1;
      ink_values[pixel] = static_cast<std::uint8_t>(v + CAPTION_COLOUR_BASE);
      ink_mask[pixel] = 0;
      for (const int near : {pixel - stride, pixel - 1, pixel + 1, pixel + stride}) {
        edge_values[near] = CAPTION_EDGE_COLOUR;
        edge_mask[near] = 0;
      }
    }
  }
}

void settle_letters(const Content& run) {
  if (letters_of == content_serial()) return;
  bool used[LETTERS] = {};
  for (int c = 0; c < run.caption_count; ++c) {
    for (const char* t = run.captions[c]; *t != '\0'; ++t) {
      if (letter_of(*t) >= 0) used[letter_of(*t)] = true;
    }
  }
  const bool images = run.settings.caption_style == block::CaptionStyle::letters && letter_images != nullptr;
  std::uint32_t taken = 0;
  for (int k = 0; k < LETTERS; ++k) {
    letters.box[k] = find_glyph(run.glyph_sheet, static_cast<char>('a' + k));
    letters.below_20h[k] = box_below_20h(letters.box[k]);
    letters.image[k] = {nullptr, 0};
    if (!images || !used[k] || letters.box[k].width == 0) continue;
    const int units = (letters.box[k].width + 2 + 3) / 4;
    const std::uint32_t bytes = static_cast<std::uint32_t>(4 * units * 4 * IMAGE_ROWS);
    if (taken + bytes > static_cast<std::uint32_t>(LETTER_IMAGES_BYTES)) continue;  // drawn pixel by pixel
    make_letter_image(letters.box[k], letter_images + taken, units);
    letters.image[k] = {letter_images + taken, units};
    taken += bytes;
  }
  letters_of = content_serial();
}

struct PlacedGlyph {
  std::uint8_t* pen;
  GlyphBox glyph;
  const LetterImage* image;  // nullptr: drawn pixel by pixel
};

// One image plane pair (values, mask) over the frame from the pixel above
// and left of `pen`.
void draw_letter_plane(std::uint8_t* pen, const std::uint8_t* values, const std::uint8_t* mask, int units) {
  std::uint8_t* row = pen - SCREEN_WIDTH - 1;
  for (int r = 0; r < IMAGE_ROWS; ++r, row += SCREEN_WIDTH, values += units * 4, mask += units * 4) {
    for (int u = 0; u < units * 4; u += 4) store32(row + u, (load32(row + u) & load32(mask + u)) | load32(values + u));
  }
}

// The letters style in two passes over the placed glyphs: every ink pixel
// darkens its four neighbours, then the ink goes on top, so an edge never
// covers a neighbouring letter's ink.
void draw_letters(const PlacedGlyph* placed, int count) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < count; ++k) {
      if (const LetterImage* image = placed[k].image) {
        const std::uint32_t plane = static_cast<std::uint32_t>(image->units * 4 * IMAGE_ROWS);
        const std::uint8_t* values = image->edge_values + 2 * plane * static_cast<std::uint32_t>(pass);
        draw_letter_plane(placed[k].pen, values, values + plane, image->units);
        continue;
      }
      for (int r = 0; r < GLYPH_ROWS; ++r) {
        const std::uint8_t* source = placed[k].glyph.first_pixel + r * GLYPH_SHEET_WIDTH;
        std::uint8_t* target = placed[k].pen + r * SCREEN_WIDTH;
        for (int j = 0; j < placed[k].glyph.width; ++j) {
          if (source[j] == 0) continue;
          if (pass == 1) {
            target[j] = static_cast<std::uint8_t>(source[j] + CAPTION_COLOUR_BASE);
            continue;
          }
          target[j - SCREEN_WIDTH] = CAPTION_EDGE_COLOUR;
          target[j - 1] = CAPTION_EDGE_COLOUR;
          target[j + 1] = CAPTION_EDGE_COLOUR;
          target[j + SCREEN_WIDTH] = CAPTION_EDGE_COLOUR;
        }
      }
    }
  }
}

// draw_text's placement (one tick_count read per letter), the glyphs
// recorded instead of drawn, each with its image from `image_of(c)`;
// returns how many.
template <typename GlyphOf, typename ImageOf>
int place_letters(const char* text, GlyphOf glyph_of, ImageOf image_of, int row, PlacedGlyph* placed) {
  int count = 0;
  char letter = 0;
  draw_text(
      text,
      [&](int k, char c) {
        letter = c;
        return glyph_of(k, c);
      },
      [&](std::uint8_t* pen, GlyphBox glyph) {
        if (count < static_cast<int>(block::MAX_CAPTION_BYTES)) placed[count++] = {pen, glyph, image_of(letter)};
      },
      row);
  return count;
}

int caption_row_of(block::CaptionRow row) {
  switch (row) {
    case block::CaptionRow::top: return CAPTION_ROW;
    case block::CaptionRow::middle: return CAPTION_ROW_MIDDLE;
    case block::CaptionRow::bottom: return CAPTION_ROW_BOTTOM;
  }
  return CAPTION_ROW;
}

bool last_from_images = false;

}  // namespace

bool caption_letters_from_images() { return last_from_images; }

void draw_caption_letters_with(const std::uint8_t* glyph_sheet, const char* text, int row) {
  PlacedGlyph placed[block::MAX_CAPTION_BYTES];
  const int count = place_letters(
      text, [glyph_sheet](int, char c) { return find_glyph(glyph_sheet, c); },
      [](char) -> const LetterImage* { return nullptr; }, row, placed);
  draw_letters(placed, count);
}

int caption_index(std::uint32_t tick, int count, std::uint32_t end_tick) {
  if (count <= 1) return 0;
  const std::uint32_t share = end_tick / static_cast<std::uint32_t>(count);
  if (share == 0) return count - 1;
  const std::uint32_t index = tick / share;
  return index >= static_cast<std::uint32_t>(count) ? count - 1 : static_cast<int>(index);
}

void draw_caption() {
  const Content& run = content();
  settle_letters(run);
  const int index = caption_index(player::tick_count, run.caption_count, run.settings.end_tick);
  const char* text = run.captions[index];
  const int row = caption_row_of(run.settings.caption_row);
  const auto box_of = [](int, char c) { return letter_of(c) >= 0 ? letters.box[letter_of(c)] : GlyphBox{nullptr, 0}; };
  if (run.settings.caption_style == block::CaptionStyle::letters) {
    PlacedGlyph placed[block::MAX_CAPTION_BYTES];
    last_from_images = true;
    const auto image_of = [](char c) -> const LetterImage* {
      const LetterImage* image = letter_of(c) >= 0 ? &letters.image[letter_of(c)] : nullptr;
      if (image == nullptr || image->edge_values == nullptr) {
        last_from_images = false;
        return nullptr;
      }
      return image;
    };
    draw_letters(placed, place_letters(text, box_of, image_of, row, placed));
    return;
  }
  bool below_20h = true;
  for (const char* t = text; *t != '\0'; ++t) {
    if (letter_of(*t) >= 0 && !letters.below_20h[letter_of(*t)]) below_20h = false;
  }
  if (!below_20h) {
    draw_text(text, box_of, copy_glyph, row);
    return;
  }
  draw_text(
      text, box_of, [](std::uint8_t* pen, GlyphBox glyph) { GLYPH_COPIES[glyph.width - 1](pen, glyph.first_pixel); },
      row);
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
