// Glyph strip layout and the coverage-to-ink mapping.
#include "sheet.h"

#include <algorithm>

namespace glyphsheet {

std::uint8_t ink_level(std::uint8_t coverage) {
  // Adding 127 rounds to the nearest step: coverage 255 gives 8032 / 255 = 31. The result never
  // reaches 32, the marker value, so ink cannot be taken for a marker column.
  const int level = (coverage * INK_MAX + 127) / 255;
  // Coverage 21 gives 778 / 255 = 3 and is the faintest that is kept; coverage 20 gives 2 and
  // becomes background.
  return level < INK_MIN ? 0 : static_cast<std::uint8_t>(level);
}

namespace {

// Leaves the markers out; callers add 1 for the marker that closes the box.
int box_width(const GlyphBitmap& glyph, int padding) { return glyph.width + 2 * padding; }

// Has to pass before draw_strip is called for the same glyphs, as draw_strip writes without range
// checks. `strip` serves only to number the strip in the message.
bool check_strip(const std::vector<GlyphBitmap>& glyphs, std::size_t first, std::size_t count,
                 int strip, int baseline, int padding, std::string& error) {
  int columns = 1;  // the leading marker
  for (std::size_t k = first; k < first + count; ++k) {
    const GlyphBitmap& g = glyphs[k];
    const std::string name = std::string("glyph '") + g.letter + "'";
    // `top` counts rows upwards from the baseline and strip rows count downwards. With baseline
    // 21, a top of 20 starts at row 1, and a top of 23 gives -2, reported as 2 rows too high.
    const int top_row = baseline - g.top;
    if (top_row < 0) {
      error = name + " rises " + std::to_string(-top_row) +
              " row(s) above its 28-row strip; lower the pixel size or move the baseline down";
      return false;
    }
    // The sum is the row just past the glyph, so 28 still fits: a glyph of 27 rows starting at row
    // 1 ends on the strip's last row, 27.
    if (top_row + g.rows > STRIP_ROWS) {
      error = name + " reaches " + std::to_string(top_row + g.rows - STRIP_ROWS) +
              " row(s) below its 28-row strip; lower the pixel size or move the baseline up";
      return false;
    }
    if (box_width(g, padding) == 0) {
      error = name + " is empty and has no padding: its markers would touch";
      return false;
    }
    // Neighbours share a marker, so each glyph adds its box and one closing column: 17 boxes of 17
    // columns need 1 + 17 * 18 = 307.
    columns += box_width(g, padding) + 1;
  }
  if (columns > SHEET_WIDTH) {
    error = "strip " + std::to_string(strip) + " needs " + std::to_string(columns) +
            " columns with its markers, more than " + std::to_string(SHEET_WIDTH) +
            "; lower the pixel size or the padding";
    return false;
  }
  return true;
}

void draw_strip(const std::vector<GlyphBitmap>& glyphs, std::size_t first, std::size_t count,
                int strip_row, int baseline, int padding, std::vector<std::uint8_t>& pixels) {
  const auto at = [&](int row, int column) -> std::uint8_t& {
    return pixels[static_cast<std::size_t>(strip_row + row) * SHEET_WIDTH + column];
  };
  // `column` is the position of the last marker drawn, which closes one glyph and opens the next.
  int column = 0;
  for (int r = 0; r < STRIP_ROWS; ++r) at(r, column) = MARKER;
  for (std::size_t k = first; k < first + count; ++k) {
    const GlyphBitmap& g = glyphs[k];
    // One step past the marker, then the left padding. The padding columns are not written and
    // keep the buffer's background value.
    const int left = column + 1 + padding;
    const int top_row = baseline - g.top;
    for (int r = 0; r < g.rows; ++r) {
      for (int x = 0; x < g.width; ++x) {
        at(top_row + r, left + x) = ink_level(g.coverage[static_cast<std::size_t>(r) * g.width + x]);
      }
    }
    column += box_width(g, padding) + 1;
    for (int r = 0; r < STRIP_ROWS; ++r) at(r, column) = MARKER;
  }
}

}  // namespace

bool build_sheet(const std::vector<GlyphBitmap>& glyphs, int baseline, int padding,
                 std::vector<std::uint8_t>& pixels, std::string& error) {
  if (glyphs.size() != 26) {
    error = "expected the 26 glyphs a to z, got " + std::to_string(glyphs.size());
    return false;
  }
  const std::size_t strip_2_count = glyphs.size() - STRIP_1_COUNT;
  if (!check_strip(glyphs, 0, STRIP_1_COUNT, 1, baseline, padding, error) ||
      !check_strip(glyphs, STRIP_1_COUNT, strip_2_count, 2, baseline, padding, error)) {
    return false;
  }
  // The working buffer has 30 + 28 + 2 = 60 rows and starts out as background. The resize below
  // cuts it to 18881 bytes, which leaves rows 0 to 58 and one blank byte of row 59.
  std::vector<std::uint8_t> sheet(static_cast<std::size_t>(STRIP_2_ROW + STRIP_ROWS + 2) * SHEET_WIDTH, 0);
  draw_strip(glyphs, 0, STRIP_1_COUNT, STRIP_1_ROW, baseline, padding, sheet);
  draw_strip(glyphs, STRIP_1_COUNT, strip_2_count, STRIP_2_ROW, baseline, padding, sheet);
  sheet.resize(STORED_PIXELS);
  pixels = std::move(sheet);
  return true;
}

bool build_extended_sheet(const std::vector<GlyphBitmap>& letters, const std::vector<GlyphBitmap>& extras,
                          int baseline, int padding, std::vector<std::uint8_t>& pixels, std::string& error) {
  std::vector<std::uint8_t> sheet;
  if (!build_sheet(letters, baseline, padding, sheet, error)) return false;
  const std::string characters = EXTRA_CHARACTERS;
  if (extras.size() != characters.size()) {
    error = "expected the " + std::to_string(characters.size()) + " glyphs of \"" + characters + "\", got " +
            std::to_string(extras.size());
    return false;
  }
  // The space: a blank box of its width, padding included.
  std::vector<GlyphBitmap> boxes = extras;
  // The first extra is the space, because EXTRA_CHARACTERS begins with it. Only its advance and
  // top matter here; its bitmap is dropped.
  const int space = std::max(SPACE_MIN_WIDTH, extras[0].advance);
  // box_width adds the padding back, so the box comes out exactly `space` wide. With a space of 12
  // and padding 8 the width is -4, which does no harm because a glyph of 0 rows draws nothing but
  // its marker.
  boxes[0].width = space - 2 * padding;
  boxes[0].rows = 0;
  boxes[0].coverage.clear();
  // Grows the sheet to 175 rows, 56000 bytes, with the new part blank. The odd byte kept from row
  // 59 is where strip 3's first marker goes.
  sheet.resize(EXTENDED_STORED_PIXELS, 0);
  std::size_t first = 0;
  for (int strip = 0; strip < EXTRA_STRIPS && first < boxes.size(); ++strip) {
    // As many as fit in 320 columns with their markers.
    int columns = 1;
    std::size_t count = 0;
    // Counts columns the way check_strip does, so a strip filled here also passes its width check.
    // A glyph that does not fit whole moves to the next strip.
    while (first + count < boxes.size() && columns + box_width(boxes[first + count], padding) + 1 <= SHEET_WIDTH) {
      columns += box_width(boxes[first + count], padding) + 1;
      ++count;
    }
    // Only a box wider than 318 columns leaves the count at 0, as it needs a marker on either
    // side.
    if (count == 0) count = 1;  // check_strip names the glyph that cannot fit
    if (!check_strip(boxes, first, count, strip + 3, baseline, padding, error)) return false;
    draw_strip(boxes, first, count, EXTRA_FIRST_ROW + strip * STRIP_PITCH, baseline, padding, sheet);
    first += count;
  }
  // Boxes and characters share one order, so `first` also indexes the first character left without
  // a place.
  if (first < boxes.size()) {
    error = std::to_string(boxes.size() - first) + " of the characters \"" + characters.substr(first) +
            "\" do not fit in the sheet's " + std::to_string(EXTRA_STRIPS) +
            " more strips; lower the pixel size or the padding";
    return false;
  }
  pixels = std::move(sheet);
  return true;
}

}  // namespace glyphsheet
