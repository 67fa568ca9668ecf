// The HSI raw image container of the GlyphSheet.
//
//   offset  size  content
//   0       6     "mhwanh"
//   6       2     version 4        (all 16-bit fields big-endian)
//   8       2     width 320
//   10      2     height 200       (declared; fewer rows may be stored)
//   12      2     palette size 256
//   14      18    zero
//   32      768   palette: 256 x red, green, blue, 8 bits each
//   800     ...   pixel rows, one byte per pixel, top row first
#pragma once

#include <cstdint>
#include <vector>

namespace glyphsheet {

inline constexpr int HSI_HEADER_BYTES = 800;

// The sheet's own palette, for viewing the file: entries 0 to 31 show the
// caption ramp the intro draws glyph values with, the marker value shows red.
std::vector<std::uint8_t> sheet_palette();

// Header, palette and the given pixel bytes.
std::vector<std::uint8_t> hsi_image(const std::vector<std::uint8_t>& pixels);

}  // namespace glyphsheet
