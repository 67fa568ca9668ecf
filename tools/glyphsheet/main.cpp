// glyphsheet: renders the letters a to z with FreeType into the two glyph
// strips of the intro's GlyphSheet (HSI raw image).
//   glyphsheet SETTINGS OUT.hsi [--preview OUT.png]
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hsi.h"
#include "render.h"
#include "settings.h"
#include "sheet.h"

namespace {

constexpr const char* USAGE =
    "usage: glyphsheet SETTINGS OUT.hsi [--preview OUT.png]\n"
    "Renders a to z from the font named in SETTINGS into the intro's glyph sheet.\n"
    "SETTINGS holds 'key = value' lines: font (path, relative to SETTINGS),\n"
    "pixel_size, baseline (strip row 0-27 of the baseline), padding (columns).\n"
    "--preview also writes the stored rows as a colour image, 4x enlarged.\n";

bool read_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes through a temporary file and a rename, so a failure leaves no partial output.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::remove(tmp.c_str());
      error = tmp + ": cannot write";
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    error = path + ": cannot rename " + tmp + " to it";
    return false;
  }
  return true;
}

// Writes `rgb` (width x rows x 3 bytes) as a PNG through a temporary file.
bool write_png(const std::string& path, const std::vector<std::uint8_t>& rgb, int width, int rows,
               std::string& error) {
  const std::string tmp = path + ".tmp";
  std::FILE* file = std::fopen(tmp.c_str(), "wb");
  if (file == nullptr) {
    error = tmp + ": cannot write";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0;
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(rows), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < rows; ++y) {
      png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * width * 3);
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  ok = (std::fclose(file) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    error = path + ": cannot write the preview";
    return false;
  }
  return true;
}

// The stored rows in the sheet's palette, enlarged 4 times.
bool write_preview(const std::string& path, const std::vector<std::uint8_t>& pixels, std::string& error) {
  constexpr int SCALE = 4;
  const std::vector<std::uint8_t> palette = glyphsheet::sheet_palette();
  const int width = glyphsheet::SHEET_WIDTH * SCALE;
  const int rows = static_cast<int>(pixels.size()) / glyphsheet::SHEET_WIDTH * SCALE;
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t v = pixels[(y / SCALE) * glyphsheet::SHEET_WIDTH + x / SCALE];
      rgb.insert(rgb.end(), palette.begin() + 3 * v, palette.begin() + 3 * v + 3);
    }
  }
  return write_png(path, rgb, width, rows, error);
}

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
  if (args.size() == 4 && args[2] == "--preview") {
    preview_path = args[3];
    args.resize(2);
  }
  if (args.size() != 2) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  const std::string& settings_path = args[0];
  const std::string& out_path = args[1];

  std::string text, error;
  if (!read_file(settings_path, text)) {
    std::fprintf(stderr, "glyphsheet: %s: cannot read\n", settings_path.c_str());
    return 1;
  }
  glyphsheet::Settings settings;
  if (!glyphsheet::parse_settings(text, settings_path, settings, error)) {
    std::fprintf(stderr, "glyphsheet: %s\n", error.c_str());
    return 1;
  }
  if (!settings.font_path.empty() && settings.font_path[0] != '/') {
    settings.font_path = directory_of(settings_path) + settings.font_path;
  }
  std::vector<glyphsheet::GlyphBitmap> glyphs;
  if (!glyphsheet::render_letters(settings, glyphs, error)) {
    std::fprintf(stderr, "glyphsheet: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::uint8_t> pixels;
  if (!glyphsheet::build_sheet(glyphs, settings.baseline, settings.padding, pixels, error)) {
    std::fprintf(stderr, "glyphsheet: %s: %s at pixel size %d: %s\n", settings_path.c_str(),
                 settings.font_path.c_str(), settings.pixel_size, error.c_str());
    return 1;
  }
  if (!write_file(out_path, glyphsheet::hsi_image(pixels), error) ||
      (!preview_path.empty() && !write_preview(preview_path, pixels, error))) {
    std::fprintf(stderr, "glyphsheet: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
