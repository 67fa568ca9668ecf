// FreeType rendering: 8-bit grey coverage with light hinting, which keeps the
// stems crisp vertically without distorting the letter widths.
#include "render.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace glyphsheet {

namespace {
// 64 MiB, or 67,108,864 bytes; a font of exactly this size is still accepted.
constexpr std::size_t MAX_FONT_BYTES = std::size_t{64} << 20;
}  // namespace

// Failures after FreeType has started fall through to the common release code at the end instead
// of returning, so a new step should do the same. `glyphs` is replaced only when all 26 letters
// have rendered.
bool render_letters(const Settings& settings, std::vector<GlyphBitmap>& glyphs, std::string& error) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    error = "cannot start FreeType";
    return false;
  }
  FT_Face face = nullptr;
  bool ok = false;
  // The font is read once, whole (it may come through a pipe), and FreeType
  // works from memory; the system says why a file cannot be read.
  std::vector<FT_Byte> font;
  bool read = false;
  int reason = 0;
  if (std::FILE* file = std::fopen(settings.font_path.c_str(), "rb")) {
    FT_Byte chunk[1 << 16];
    std::size_t got = 0;
    // The size is tested after each read, so an oversized or endless input stops at most one 64
    // KiB chunk past the limit, which is enough for the size check below to notice it.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && font.size() <= MAX_FONT_BYTES) {
      font.insert(font.end(), chunk, chunk + got);
    }
    read = !std::ferror(file);
    // errno is saved before fclose, which may change it.
    reason = errno;
    std::fclose(file);
  } else {
    reason = errno;
  }
  if (!read) {
    error = settings.font_path + ": " + std::strerror(reason);
  } else if (font.size() > MAX_FONT_BYTES) {
    error = settings.font_path + ": is larger than 64 MB, more than a font file this tool reads";
  } else if (FT_New_Memory_Face(library, font.data(), static_cast<FT_Long>(font.size()), 0, &face) != 0) {
    error = settings.font_path + ": not a font FreeType can open";
  } else if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(settings.pixel_size)) != 0) {
    error = settings.font_path + ": cannot be set to pixel size " + std::to_string(settings.pixel_size);
  } else {
    ok = true;
    std::vector<GlyphBitmap> rendered;
    for (char c = 'a'; c <= 'z' && ok; ++c) {
      // Index 0 means the font has no such character. It has to be tested first, because
      // FT_Load_Char would otherwise succeed with the font's missing-glyph shape.
      if (FT_Get_Char_Index(face, static_cast<FT_ULong>(c)) == 0 ||
          FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0 ||
          face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        error = settings.font_path + ": has no grey-scale glyph for '" + std::string(1, c) + "'";
        ok = false;
        break;
      }
      // This refers to the face's one glyph slot, which the next FT_Load_Char overwrites, so the
      // pixels are copied out within this pass.
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      GlyphBitmap glyph;
      glyph.letter = c;
      glyph.width = static_cast<int>(bitmap.width);
      glyph.rows = static_cast<int>(bitmap.rows);
      glyph.top = face->glyph->bitmap_top;
      glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
      for (int r = 0; r < glyph.rows; ++r) {
        for (int x = 0; x < glyph.width; ++x) {
          // FreeType's rows are `pitch` bytes apart, which may be more than the width, while
          // coverage is packed. With width 5 and pitch 8, row 2 starts at byte 16 of the buffer
          // and at index 10 of coverage.
          glyph.coverage[static_cast<std::size_t>(r) * glyph.width + x] =
              bitmap.buffer[r * bitmap.pitch + x];
        }
      }
      rendered.push_back(std::move(glyph));
    }
    if (ok) glyphs = std::move(rendered);
  }
  // The face goes before the library that owns it, and while `font` still exists, since a memory
  // face reads from that buffer without copying it.
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok;
}

}  // namespace glyphsheet
