/*
 * Checks caption text, splits a file into captions and works out how many columns a caption takes.
 * glyph_widths reads a finished sheet's marker columns into a table indexed by character, and
 * caption_width and caption_columns add up entries from it. Both sums expect text that
 * check_caption_text has accepted, as they reduce each byte to seven bits for the lookup.
 * caption_lines only splits and trims, so its lines still need that check.
 */
#include "caption_rule.h"

#include <cstdio>
#include <stdexcept>

namespace makeintro {

namespace {

// The same layout the intro reads (intro/caption.h); the tool keeps its own
// copy so that it needs none of the program's sources.
constexpr std::size_t PIXELS_OFFSET = 800;
constexpr int SHEET_WIDTH = 320;
// These are the first rows of strips 1 and 2, not a height; the height is GLYPH_ROWS.
constexpr int STRIP_ROWS[2] = {1, 30};
constexpr int STRIP_1_COUNT = 17;
constexpr std::uint8_t MARKER = 0x20;
constexpr int GLYPH_ROWS = 28;
constexpr int EXTRA_FIRST_ROW = 59;
constexpr int STRIP_PITCH = GLYPH_ROWS + 1;
constexpr int EXTRA_STRIPS = 4;

// A description of the UTF-8 sequence at `at`: "'x'" for printable ASCII, else U+XXXX.
std::string describe(const std::string& text, std::size_t at, std::size_t& length) {
  const auto b = static_cast<unsigned char>(text[at]);
  // Stays 1 unless a complete sequence is decoded below.
  length = 1;
  char out[32];
  if (b >= 0x20 && b < 0x7F) {
    std::snprintf(out, sizeof out, "'%c'", b);
    return out;
  }
  unsigned code = b;
  if (b >= 0xC0 && b < 0xF8) {
    const std::size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    // Keeps the payload bits of the lead byte. For the bytes C3 A9, `extra` is 1 and the mask 1F,
    // giving 3; the next byte's 29 then makes 3 << 6 | 29h = E9h, shown as U+00E9.
    code = b & (0x3F >> extra);
    std::size_t k = 1;
    for (; k <= extra && at + k < text.size() && (static_cast<unsigned char>(text[at + k]) & 0xC0) == 0x80; ++k) {
      code = code << 6 | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    }
    // A sequence that is cut short or broken falls back to the value of its first byte alone.
    if (k == extra + 1)
      length = k;
    else
      code = b;
  }
  std::snprintf(out, sizeof out, "U+%04X", code);
  return out;
}

}  // namespace

std::string check_caption_text(const std::string& text) {
  if (text.empty()) throw std::runtime_error("the caption is empty");
  const std::string others = CAPTION_OTHER_CHARACTERS;
  std::size_t position = 1;
  // Accepted characters are one byte each and the first other one throws, so `position` is right
  // even when that one is a multi-byte sequence.
  for (std::size_t at = 0; at < text.size(); ++position) {
    const char c = text[at];
    if ((c >= 'a' && c <= 'z') || c == ' ' || (c != '\0' && others.find(c) != std::string::npos)) {
      ++at;
      continue;
    }
    std::size_t length = 1;
    const std::string what = describe(text, at, length);
    throw std::runtime_error("character " + std::to_string(position) + ", " + what +
                             ", is not a letter, a digit, a space or one of . , ! ? ' - : & / ( ) +");
  }
  return text;
}

bool needs_more_than_letters(const std::string& text) {
  for (const char c : text) {
    if (!(c >= 'a' && c <= 'z') && c != ' ') return true;
  }
  return false;
}

GlyphWidths glyph_widths(const std::vector<std::uint8_t>& sheet) {
  GlyphWidths widths{};
  for (int letter = 0; letter < 26; ++letter) {
    const int strip = letter < STRIP_1_COUNT ? 0 : 1;
    const int index = letter - (strip == 0 ? 0 : STRIP_1_COUNT);
    // One row per strip is enough, because a marker fills all 28 rows of its column.
    const std::size_t row = PIXELS_OFFSET + std::size_t(STRIP_ROWS[strip]) * SHEET_WIDTH;
    if (sheet.size() < row + SHEET_WIDTH) throw std::runtime_error("the glyph sheet is too short");
    // Skipping index + 1 markers lands on the glyph's first column. For 'c', index 2, three
    // markers are passed; 'r' is index 0 of the second strip and needs one.
    int markers = 0, column = 0;
    while (column < SHEET_WIDTH && markers <= index) markers += sheet[row + column++] == MARKER;
    const int start = column;
    while (column < SHEET_WIDTH && sheet[row + column] != MARKER) ++column;
    // Either the strip has too few markers before the letter, or no marker closes it before the
    // row ends.
    if (markers <= index || column == SHEET_WIDTH) {
      throw std::runtime_error(std::string("the glyph sheet has no markers around '") + char('a' + letter) + "'");
    }
    // The width includes the padding columns, since it spans everything between the two markers.
    widths['a' + letter] = column - start;
  }
  // The further strips: the space and the others in order, each glyph
  // ending at a marker.
  const std::string extra = std::string(" ") + CAPTION_OTHER_CHARACTERS;
  std::size_t next = 0;
  for (int strip = 0; strip < EXTRA_STRIPS && next < extra.size(); ++strip) {
    const std::size_t row = PIXELS_OFFSET + std::size_t(EXTRA_FIRST_ROW + strip * STRIP_PITCH) * SHEET_WIDTH;
    // A sheet without further strips is valid: the loop ends and the remaining characters keep
    // width 0.
    if (sheet.size() < row + std::size_t(GLYPH_ROWS) * SHEET_WIDTH || sheet[row] != MARKER) break;
    int start = 1;
    for (int column = 1; column < SHEET_WIDTH && next < extra.size(); ++column) {
      // `next` runs on across strips, so the order of `extra` has to match the order in which the
      // sheet was drawn. Columns after a strip's last marker belong to no glyph.
      if (sheet[row + column] != MARKER) continue;
      widths[static_cast<unsigned char>(extra[next++])] = column - start;
      start = column + 1;
    }
  }
  if (widths[' '] == 0) widths[' '] = SPACE_WIDTH;
  return widths;
}

int caption_width(const std::string& text, const GlyphWidths& widths) {
  int width = 0;
  for (const char c : text) {
    // The last letter gets its 12 columns too. With widths a 14, b 15, c 13 and a space of 10, "ab
    // c" comes to 26 + 27 + 10 + 25 = 88.
    width += c == ' ' ? widths[' '] : widths[static_cast<unsigned char>(c) & 0x7F] + WIDEST_SPACING;
  }
  return width;
}

int caption_columns(const std::string& text, const GlyphWidths& widths) {
  int columns = 0;
  // For the same "ab c" this gives 14 + 15 + 13 = 42. The mask keeps the index inside the table's
  // 128 entries.
  for (const char c : text) columns += c == ' ' ? 0 : widths[static_cast<unsigned char>(c) & 0x7F];
  return columns;
}

std::vector<std::string> caption_lines(const std::string& file_text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // With <=, text ending in a newline gives one more, empty line, which is skipped below; `end +
  // 1` then passes the size and ends the loop.
  while (at <= file_text.size()) {
    std::size_t end = file_text.find('\n', at);
    if (end == std::string::npos) end = file_text.size();
    std::string line = file_text.substr(at, end - at);
    // Removed before the blanks, since a CR at the end would shield the spaces in front of it from
    // trimming.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // For a line of blanks only, the search returns npos and the erase clears the whole line.
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

}  // namespace makeintro
