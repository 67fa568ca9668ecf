// A tiny built-in font for tile labels: the hex digits and 'h', 3 x 5 pixels.
#pragma once

#include <string>

#include "tools/fileio/rgb_image.h"

inline constexpr int GLYPH_WIDTH = 3;
inline constexpr int GLYPH_HEIGHT = 5;

// Width in pixels of `text` at `scale`, one scaled pixel between characters.
int text_width(const std::string& text, int scale);

// Draws `text` with its top-left corner at (x, y), each font pixel a
// scale x scale square of `colour`; characters without a glyph are left blank.
void draw_text(RgbImage& image, int x, int y, const std::string& text, int scale, const std::uint8_t colour[3]);
