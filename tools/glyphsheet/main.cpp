// glyphsheet: renders the letters a to z with FreeType into the two glyph
// strips of the intro's GlyphSheet (HSI raw image).
//   glyphsheet SETTINGS OUT.hsi [--preview OUT.png] [--all-characters]
#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "hsi.h"
#include "render.h"
#include "settings.h"
#include "sheet.h"
#include "tools/fileio/files.h"
#include "tools/fileio/png.h"

namespace {

constexpr const char* USAGE =
    "usage: glyphsheet SETTINGS OUT.hsi [--preview OUT.png] [--all-characters]\n"
    "Renders a to z from the font named in SETTINGS into the intro's glyph sheet.\n"
    "SETTINGS holds 'key = value' lines: font (path, relative to SETTINGS),\n"
    "pixel_size, baseline (strip row 0-27 of the baseline), padding (columns).\n"
    "--preview also writes the stored rows as a colour image, 4x enlarged.\n"
    "--all-characters adds the strips of every other character a caption may\n"
    "hold (the sheet make-intro makes for captions of one's own).\n";

// The stored rows in the sheet's palette, enlarged 4 times.
void write_preview(const std::string& path, const std::vector<std::uint8_t>& pixels) {
  constexpr int SCALE = 4;
  const std::vector<std::uint8_t> palette = glyphsheet::sheet_palette();
  // The integer division counts whole rows only. A plain sheet's 18881 bytes give 18881 / 320 = 59
  // rows, so the image is 236 pixels high and the single byte stored after row 58 is not drawn.
  RgbImage image(glyphsheet::SHEET_WIDTH * SCALE, static_cast<int>(pixels.size()) / glyphsheet::SHEET_WIDTH * SCALE);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Each stored byte is drawn as a 4x4 square, and its value selects a three-byte colour in
      // the palette.
      const std::uint8_t v = pixels[(y / SCALE) * glyphsheet::SHEET_WIDTH + x / SCALE];
      std::copy_n(palette.begin() + 3 * v, 3, image.pixel(x, y));
    }
  }
  fileio::write_rgb_png(path, image);
}

// Keeps the final slash so that a relative path can be appended directly: "conf/sheet.txt" gives
// "conf/", while "sheet.txt" gives an empty string and leaves the appended path unchanged.
std::string directory_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  std::string preview_path;
  // The flag may stand anywhere on the command line. It is removed before the counts below, which
  // look at fixed positions. Only its first occurrence goes, so a repeated flag ends in the usage
  // text.
  const auto all = std::find(args.begin(), args.end(), "--all-characters");
  const bool all_characters = all != args.end();
  if (all_characters) args.erase(all);
  if (args.size() == 4 && args[2] == "--preview") {
    preview_path = args[3];
    // The preview path has been copied out by now. Cutting the list back to two entries lets the
    // same count check serve calls with and without --preview.
    args.resize(2);
  }
  if (args.size() != 2) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  const std::string& settings_path = args[0];
  const std::string& out_path = args[1];

  try {
    // Both output paths are checked before anything is read or written, so a mistyped command
    // cannot replace the settings file. An empty preview path means no preview was asked for.
    for (const std::string& output : {out_path, preview_path}) {
      if (!output.empty()) fileio::refuse_output_over_input(settings_path, output);
    }
    fileio::refuse_shared_outputs({{"the sheet", out_path}, {"--preview", preview_path}});
    std::string error;
    glyphsheet::Settings settings;
    const std::string text = fileio::read_text_file(settings_path, fileio::SETTINGS_FILE);
    if (!glyphsheet::parse_settings(text, settings_path, settings, error)) {
      throw std::runtime_error(error);
    }
    // FreeType code opens the path as given, which would be relative to the working directory.
    // Prefixing the settings file's folder makes the result independent of where the tool is
    // started.
    if (!settings.font_path.empty() && settings.font_path[0] != '/') {
      settings.font_path = directory_of(settings_path) + settings.font_path;
    }
    std::vector<std::uint8_t> pixels;
    // Keeps two kinds of failure apart. A rendering error is thrown as it stands, while a layout
    // error speaks only of glyphs and strips and so gets the settings file, font and pixel size
    // put in front.
    bool font_failed = false;
    bool built = false;
    if (all_characters) {
      built = glyphsheet::render_caption_sheet(settings, pixels, error, font_failed);
    } else {
      std::vector<glyphsheet::GlyphBitmap> glyphs;
      font_failed = !glyphsheet::render_letters(settings, glyphs, error);
      // The && keeps build_sheet from running on an empty glyph list, which would overwrite the
      // rendering error with one about the glyph count.
      built = !font_failed && glyphsheet::build_sheet(glyphs, settings.baseline, settings.padding, pixels, error);
    }
    if (font_failed) throw std::runtime_error(error);
    if (!built) {
      throw std::runtime_error(settings_path + ": " + settings.font_path + " at pixel size " +
                               std::to_string(settings.pixel_size) + ": " + error);
    }
    fileio::write_file(out_path, glyphsheet::hsi_image(pixels));
    // The preview comes last, so if writing it throws, the sheet is already on disk although the
    // exit code is 1.
    if (!preview_path.empty()) write_preview(preview_path, pixels);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glyphsheet: %s\n", e.what());
    return 1;
  }
  return 0;
}
