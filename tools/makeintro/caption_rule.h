// The caption as the intro draws it: one row of glyphs from column 20, every
// letter followed by up to 12 pixels of breathing space, a space as wide as
// the sheet's own (10 pixels in a sheet of a to z alone).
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
inline constexpr int SPACE_WIDTH = 10;  // of a sheet without its own space
inline constexpr int MAX_CAPTIONS = 8;
// What a caption may hold besides a to z and the space.
inline constexpr const char* CAPTION_OTHER_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?'-:&/()+";

// `text` when every character is one the glyph sheet may hold. Throws
// std::runtime_error naming the first other character (as the byte or code
// point it is) and its position, counted from 1, or an empty text.
std::string check_caption_text(const std::string& text);

// Whether `text` needs more than a to z and the space.
bool needs_more_than_letters(const std::string& text);

// The width of each character's glyph in a GlyphSheet (the HSI file's
// bytes), indexed by the character, found by its markers as the intro finds
// them: a to z always (throws std::runtime_error when a letter's markers are
// missing), the others where the sheet has its further strips (0 where it
// has none), the space its own or SPACE_WIDTH.
using GlyphWidths = std::array<int, 128>;
GlyphWidths glyph_widths(const std::vector<std::uint8_t>& glyph_sheet);

// The caption's width at its widest spacing: the glyphs' widths, 12 after
// each, and the spaces.
int caption_width(const std::string& text, const GlyphWidths& widths);

// The glyph columns a caption draws (its glyphs' widths, spaces left out).
int caption_columns(const std::string& text, const GlyphWidths& widths);

// The captions of a --captions file: one a line, blank lines skipped, a
// line's ending (LF or CR LF) and blanks at either end not part of it.
std::vector<std::string> caption_lines(const std::string& file_text);

}  // namespace makeintro
