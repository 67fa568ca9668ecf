// Renders the letters a to z with FreeType into coverage bitmaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glyph_bitmap.h"
#include "settings.h"

namespace glyphsheet {

// Renders a to z at the settings' font and pixel size. On failure returns
// false with `error` naming the font file and what went wrong.
bool render_letters(const Settings& settings, std::vector<GlyphBitmap>& glyphs, std::string& error);

// Renders each character of `characters` (printable ASCII) in order, as
// render_letters does.
bool render_characters(const Settings& settings, const std::string& characters, std::vector<GlyphBitmap>& glyphs,
                       std::string& error);

// The sheet of every character a caption may hold (a to z, then the
// further strips of EXTRA_CHARACTERS); `font_failed` tells a font that
// cannot be rendered from glyphs that leave the strips.
bool render_caption_sheet(const Settings& settings, std::vector<std::uint8_t>& pixels, std::string& error,
                          bool& font_failed);

}  // namespace glyphsheet
