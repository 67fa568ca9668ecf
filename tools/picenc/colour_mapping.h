// How the colours of a PNG become picture values 0..12:
//  - a palette PNG keeps its indices; the pixels may use indices 0..12 only
//    and palette entry 0 must be white;
//  - any other PNG numbers its colours: white (255, 255, 255) is 0, the
//    others follow in the order they first appear, row by row from the top
//    left; white must occur.
// Either way at most 13 distinct colours; entries 13..31 are black.
#pragma once

#include "background_picture.h"
#include "png_file.h"

namespace picture {

// Throws PictureError naming the rule the image breaks.
IndexedPicture map_png_colours(const PngImage& image);

}  // namespace picture
