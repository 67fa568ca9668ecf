// A picture file of any size as 8-bit RGB: PNG (through tools/fileio) or JPEG
// (through libjpeg), told apart by their first bytes.
#pragma once

#include <string>

#include "tools/fileio/rgb_image.h"

namespace makeintro {

// Larger pictures are refused before their pixels are read.
inline constexpr long MAX_INPUT_SIDE = 16384;
inline constexpr long MAX_INPUT_PIXELS = 50'000'000;

// Throws fileio::FileError naming the file and what is wrong with it.
RgbImage read_picture(const std::string& path);

}  // namespace makeintro
