// One rendered glyph: anti-aliasing coverage and where it sits on the baseline.
#pragma once

#include <cstdint>
#include <vector>

namespace glyphsheet {

struct GlyphBitmap {
  char letter = 0;
  int width = 0;  // columns of coverage
  int rows = 0;
  int top = 0;    // rows of the bitmap above the baseline (FreeType bitmap_top)
  int advance = 0;  // the font's advance in whole pixels (the space's width)
  std::vector<std::uint8_t> coverage;  // rows x width, 0 = none, 255 = full
};

}  // namespace glyphsheet
