// PNG reading and writing through libpng. A palette PNG is read as its
// indices and palette; any other colour type is read as RGB. Transparency
// is refused: the picture has no use for it.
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

// Throws PictureError (without the file name) on unreadable or unusable PNGs.
PngImage read_png(const std::string& path);

// Writes an 8-bit palette PNG through a temporary file; throws PictureError.
void write_indexed_png(const std::string& path, int width, int height, std::span<const std::uint8_t> indices,
                       std::span<const Rgb> palette);

}  // namespace picture
