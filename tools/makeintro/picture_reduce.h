// Reducing a fitted 320 x 200 picture to the background picture's colours:
// the pixels near the background colour become colour 0 (the background's
// own colour, or the one given for it), the rest are reduced to drawing
// colours 1 to 12 by libimagequant (1 to 23 where the blobs light the whole
// picture and each colour needs its ramp, so fewer are left to draw with).
#pragma once

#include <cstddef>
#include <optional>

#include "background_picture.h"
#include "tools/fileio/rgb_image.h"

namespace makeintro {

struct ReduceOptions {
  picture::Rgb background;
  int tolerance = 24;   // largest difference per component that counts as the background
  bool dither = false;  // libimagequant's error diffusion
  int drawing_colours = 12;
  std::optional<picture::Rgb> colour_0;  // shown for colour 0 (default: the background)
};

struct ReducedPicture {
  picture::IndexedPicture picture;
  std::size_t background_pixels = 0;
  int drawing_colours = 0;  // colours 1.. that the picture uses
};

// `image` must be 320 x 200. Throws picture::PictureError when the quantiser fails.
ReducedPicture reduce_picture(const RgbImage& image, const ReduceOptions& options);

}  // namespace makeintro
