/*
 * Turns label strings into blocks of coloured pixels written straight into an image. Each
 * character is looked up in a small bitmap table and its set bits are drawn as squares, while the
 * measuring function uses the same character advance so callers can position text first.
 */
#include "digit_font.h"

#include <cctype>

namespace {

// Five rows per glyph, three bits per row, the leftmost pixel in bit 2.
struct Glyph {
  char c;
  std::uint8_t rows[GLYPH_HEIGHT];
};
// Row value 6 is binary 110: left and middle pixels set, right one clear.
constexpr Glyph GLYPHS[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 7, 4, 7}}, {'F', {7, 4, 7, 4, 4}},
    {'h', {4, 4, 6, 5, 5}},
};

const Glyph* find(char c) {
  // The table's only lower-case glyph is h, so it escapes the upper-casing; 'a' finds 'A', but 'H'
  // finds nothing.
  if (c != 'h') c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Glyph& g : GLYPHS) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

}  // namespace

int text_width(const std::string& text, int scale) {
  if (text.empty()) return 0;
  // The last character's gap is taken off: three characters at scale 2 give 3 * 4 * 2 - 2 = 22.
  return static_cast<int>(text.size()) * (GLYPH_WIDTH + 1) * scale - scale;
}

void draw_text(RgbImage& image, int x, int y, const std::string& text, int scale, const std::uint8_t colour[3]) {
  for (char c : text) {
    if (const Glyph* g = find(c)) {
      for (int r = 0; r < GLYPH_HEIGHT; ++r) {
        for (int col = 0; col < GLYPH_WIDTH; ++col) {
          if (!(g->rows[r] >> (GLYPH_WIDTH - 1 - col) & 1)) continue;
          for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) {
              const int px = x + col * scale + dx, py = y + r * scale + dy;
              // Clipping is per pixel, so text partly outside the image keeps its visible part.
              if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
              std::uint8_t* p = image.pixel(px, py);
              p[0] = colour[0];
              p[1] = colour[1];
              p[2] = colour[2];
            }
          }
        }
      }
    }
    x += (GLYPH_WIDTH + 1) * scale;
  }
}
