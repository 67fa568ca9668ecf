// The caption as the intro draws it: letters a to z and spaces on one row
// from column 20, every letter followed by up to 12 pixels of breathing space.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace makeintro {

inline constexpr int CAPTION_START_COLUMN = 20;
inline constexpr int CAPTION_LAST_COLUMN = 320;                                  // the row's width
inline constexpr int CAPTION_ROOM = CAPTION_LAST_COLUMN - CAPTION_START_COLUMN;  // 300
inline constexpr int WIDEST_SPACING = 12;
inline constexpr int SPACE_WIDTH = 10;

// `text` with upper case folded to lower case. Throws std::runtime_error
// naming the first other character (as the byte or code point it is) and its
// position, counted from 1, or an empty text.
std::string fold_caption(const std::string& text);

// The width of each letter a to z in a GlyphSheet (the HSI file's bytes),
// found by its markers as the intro finds them. Throws std::runtime_error
// when a letter's markers are missing.
std::array<int, 26> glyph_widths(const std::vector<std::uint8_t>& glyph_sheet);

// The caption's width at its widest spacing: sum of glyph widths, 12 after
// each letter, 10 per space.
int caption_width(const std::string& folded, const std::array<int, 26>& widths);

}  // namespace makeintro
