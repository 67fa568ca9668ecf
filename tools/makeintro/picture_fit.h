// Fitting a picture of any size into the intro's 320 x 200, and finding the
// colour it stands on.
#pragma once

#include <optional>
#include <string>

#include "background_picture.h"
#include "tools/fileio/rgb_image.h"

namespace makeintro {

enum class Fit {
  crop,       // scaled to fill the frame, the overhang cut off evenly
  letterbox,  // scaled to fit inside it, the bars in the background colour
};

// Further enlargement would only show blocks; smaller pictures are refused.
inline constexpr double MAX_ENLARGEMENT = 2.0;

// The enlargement `fit` needs for a picture of width x height.
double fit_scale(int width, int height, Fit fit);

// Empty when `image` may be fitted, else why not (with the numbers).
std::string check_fit(const RgbImage& image, Fit fit);

// 320 x 200: every target pixel the mean of the source area it covers (or
// the nearest source pixels' blend where the picture is enlarged).
RgbImage fit_picture(const RgbImage& image, Fit fit, picture::Rgb bars);

// The most common colour of the picture's outermost rows and columns:
// colours are counted in buckets of 16 levels per component, and the
// bucket's mean is the answer, so noise of a photograph does not split it.
picture::Rgb border_colour(const RgbImage& image);

// "#RRGGBB", "RRGGBB" or "R,G,B" (0 to 255); nullopt when it is none of them.
std::optional<picture::Rgb> parse_colour(const std::string& text);

}  // namespace makeintro
