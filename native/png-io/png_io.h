// PNG reading and writing through libpng. Errors throw std::runtime_error
// naming the file.
#pragma once

#include <string>

#include "rgb_image.h"

// Writes an 8-bit RGB PNG (no timestamps or other variable chunks, so equal
// images give equal files), complete or not at all.
void write_png(const std::string& path, const RgbImage& image);

// Reads any PNG as 8-bit RGB: palette and grey images are expanded, 16-bit
// components reduced and alpha dropped.
RgbImage read_png(const std::string& path);
