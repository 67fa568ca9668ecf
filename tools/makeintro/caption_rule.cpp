/*
 * Decides whether a caption can be drawn and how wide it gets. fold_caption reduces the text to
 * a..z and spaces, glyph_widths measures the 26 letter boxes between the marker columns of a glyph
 * sheet, and caption_width adds the two up. The order matters: caption_width indexes the widths by
 * letter without a check, so it must be given folded text.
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
constexpr int STRIP_ROWS[2] = {1, 30};
constexpr int STRIP_1_COUNT = 17;
constexpr std::uint8_t MARKER = 0x20;

// A description of the UTF-8 sequence at `at`: "'x'" for printable ASCII, else U+XXXX.
std::string describe(const std::string& text, std::size_t at, std::size_t& length) {
  const auto b = static_cast<unsigned char>(text[at]);
  length = 1;
  char out[32];
  if (b >= 0x20 && b < 0x7F) {
    std::snprintf(out, sizeof out, "'%c'", b);
    return out;
  }
  unsigned code = b;
  // The lead byte tells how many continuation bytes follow, and the mask keeps its payload bits:
  // C3 A9 gives 3 << 6 | 29h = U+00E9. If a continuation byte is missing or malformed, the lead
  // byte's own value is reported with length 1.
  if (b >= 0xC0 && b < 0xF8) {
    const std::size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    code = b & (0x3F >> extra);
    std::size_t k = 1;
    for (; k <= extra && at + k < text.size() && (static_cast<unsigned char>(text[at + k]) & 0xC0) == 0x80; ++k) {
      code = code << 6 | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    }
    if (k == extra + 1)
      length = k;
    else
      code = b;
  }
  std::snprintf(out, sizeof out, "U+%04X", code);
  return out;
}

}  // namespace

std::string fold_caption(const std::string& text) {
  if (text.empty()) throw std::runtime_error("the caption is empty");
  std::string folded;
  // Counts from 1 for the message. Accepted characters are single bytes, so position and byte
  // offset stay in step up to the first refusal.
  std::size_t position = 1;
  for (std::size_t at = 0; at < text.size(); ++position) {
    char c = text[at];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || c == ' ') {
      folded += c;
      ++at;
      continue;
    }
    std::size_t length = 1;
    const std::string what = describe(text, at, length);
    throw std::runtime_error("character " + std::to_string(position) + ", " + what +
                             ", is not a letter a to z or a space");
  }
  return folded;
}

std::array<int, 26> glyph_widths(const std::vector<std::uint8_t>& sheet) {
  std::array<int, 26> widths{};
  for (int letter = 0; letter < 26; ++letter) {
    const int strip = letter < STRIP_1_COUNT ? 0 : 1;
    const int index = letter - (strip == 0 ? 0 : STRIP_1_COUNT);
    // Only the strip's first row is scanned, which is enough because a marker fills its column in
    // every row of the strip.
    const std::size_t row = PIXELS_OFFSET + std::size_t(STRIP_ROWS[strip]) * SHEET_WIDTH;
    if (sheet.size() < row + SHEET_WIDTH) throw std::runtime_error("the glyph sheet is too short");
    int markers = 0, column = 0;
    while (column < SHEET_WIDTH && markers <= index) markers += sheet[row + column++] == MARKER;
    // The scan above has passed index + 1 markers, so this is the column just after the letter's
    // left marker. The width up to the next marker includes the padding.
    const int start = column;
    while (column < SHEET_WIDTH && sheet[row + column] != MARKER) ++column;
    if (markers <= index || column == SHEET_WIDTH) {
      throw std::runtime_error(std::string("the glyph sheet has no markers around '") + char('a' + letter) + "'");
    }
    widths[letter] = column - start;
  }
  return widths;
}

int caption_width(const std::string& folded, const std::array<int, 26>& widths) {
  int width = 0;
  // With widths 9 for 'a' and 10 for 'b', "a b" takes 9 + 12 + 10 + 10 + 12 = 53 pixels.
  for (const char c : folded) width += c == ' ' ? SPACE_WIDTH : widths[c - 'a'] + WIDEST_SPACING;
  return width;
}

}  // namespace makeintro
