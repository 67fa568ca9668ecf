// The glyph sheet a release's captions are drawn with: every character a
// caption may hold (its own space among them) rendered from a font at the
// pixel size, baseline and padding of our glyph settings. make-intro and the
// page's kit render it the same way, through the same FreeType build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace makeintro {

// `font`: a font file, or empty for the settings' own (ours; a relative path
// starts at the settings file). Throws Refusal naming the font and what it
// lacks.
std::vector<std::uint8_t> caption_glyph_sheet(const std::string& glyph_settings_path, const std::string& font);

}  // namespace makeintro
