// The picture's PNG files (through tools/fileio/png.h). A palette PNG is read
// as its indices and palette; any other colour type is read as RGB. Only
// 320 x 200 is read, and transparency is refused: the picture has no use for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "background_picture.h"

namespace picture {

struct PngImage {
  int width = 0;
  int height = 0;
  bool indexed = false;
  std::vector<std::uint8_t> indices;  // indexed images: one palette index per pixel
  std::vector<Rgb> palette;           // indexed images: the PNG's palette
  std::vector<Rgb> rgb;               // other images: one colour per pixel
};

// Throws fileio::FileError (naming the file) on unreadable PNGs and other
// sizes, PictureError (without the name) on transparent pixels.
PngImage read_png(const std::string& path);

// Writes an 8-bit palette PNG, whole or not at all; throws fileio::FileError.
void write_indexed_png(const std::string& path, int width, int height, std::span<const std::uint8_t> indices,
                       std::span<const Rgb> palette);

}  // namespace picture
