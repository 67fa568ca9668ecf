// The glyph sheet's settings file: "key = value" lines, '#' starts a comment.
#pragma once

#include <string>

namespace glyphsheet {

struct Settings {
  std::string font_path;  // a scalable font file; relative paths start at the settings file
  int pixel_size = 0;     // FreeType pixel size (em height)
  int baseline = 0;       // strip row (0 to 27) the glyphs stand on
  int padding = 0;        // background columns left and right of each glyph's ink
};

// Parses `text` read from `file_name`. Every key is required once. On failure
// returns false and sets `error` to "FILE:LINE: what is wrong".
bool parse_settings(const std::string& text, const std::string& file_name, Settings& settings,
                    std::string& error);

}  // namespace glyphsheet
