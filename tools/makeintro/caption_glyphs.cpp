/*
 * Turns a glyph settings file and an optional font into the bytes of an HSI sheet, turning parse,
 * font and layout errors into Refusal.
 */
#include "caption_glyphs.h"

#include <filesystem>

#include "hsi.h"
#include "release_content.h"
#include "render.h"
#include "settings.h"
#include "tools/fileio/files.h"

namespace makeintro {

std::vector<std::uint8_t> caption_glyph_sheet(const std::string& glyph_settings_path, const std::string& font) {
  glyphsheet::Settings settings;
  std::string error;
  if (!glyphsheet::parse_settings(fileio::read_text_file(glyph_settings_path), glyph_settings_path, settings, error)) {
    throw Refusal(error);
  }
  // A font passed in is used as given; only the settings' own relative path is joined to the
  // settings file's folder.
  if (!font.empty()) {
    settings.font_path = font;
  } else if (std::filesystem::path(settings.font_path).is_relative()) {
    settings.font_path = (std::filesystem::path(glyph_settings_path).parent_path() / settings.font_path).string();
  }
  std::vector<std::uint8_t> pixels;
  bool font_failed = false;
  if (!glyphsheet::render_caption_sheet(settings, pixels, error, font_failed)) {
    // Layout errors name only glyphs or strips, so the font and size are added.
    throw Refusal(font_failed ? error
                              : settings.font_path + " at pixel size " + std::to_string(settings.pixel_size) + ": " +
                                    error);
  }
  return glyphsheet::hsi_image(pixels);
}

}  // namespace makeintro
