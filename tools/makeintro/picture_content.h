// A release's picture as the content block holds it, from the fitted 320 x
// 200 picture: colour 0 the background's own colour (or the one given), the
// blob mode (behind where colour 0 covers enough of the picture for the
// spiral to be seen, over otherwise, unless one is asked for), and the
// picture reduced to the drawing colours that mode leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "background_picture.h"
#include "tools/fileio/rgb_image.h"

namespace makeintro {

enum class Blobs { behind, over };

// Colour 0's share of the picture from which the spiral behind it is seen.
inline constexpr double BEHIND_SHARE = 0.15;
inline constexpr int BEHIND_DRAWING_COLOURS = 12;
// Over: 24 values, each with its own ramp of 8 brighter shades.
inline constexpr int OVER_DRAWING_COLOURS = static_cast<int>(picture::OVER_PICTURE_COLOURS) - 1;

struct PictureChoice {
  picture::Rgb background;                // the colour whose pixels become colour 0
  std::optional<picture::Rgb> colour_0;   // shown for colour 0 (default: the background)
  int tolerance = 24;
  bool dither = false;
  std::optional<Blobs> blobs;             // default: by colour 0's share
};

struct PictureContent {
  std::vector<std::uint8_t> stored;  // a BackgroundPicture
  Blobs blobs = Blobs::behind;
  bool blobs_chosen = false;  // by colour 0's share, not asked for
  std::size_t colour_0_pixels = 0;
  int drawing_colours = 0;
};

// Throws picture::PictureError when the quantiser fails.
PictureContent picture_content(const RgbImage& fitted, const PictureChoice& choice);

// The stored picture as the intro shows it at full brightness without the
// blobs: every colour through the 6-bit DAC at fade level 255, as 8-bit red,
// green, blue (as intro-render's frames show it).
RgbImage shown_picture(const std::vector<std::uint8_t>& stored);

// PSNR in dB of `shown` against `fitted` over every pixel and component.
double psnr(const RgbImage& shown, const RgbImage& fitted);

// The picture's busiest region: of its 40 x 40 cells, the one whose
// neighbouring pixels differ the most.
struct Region {
  int column, row, width, height;
};
Region busiest_region(const RgbImage& fitted);
bool overlaps(const Region& a, const Region& b);

}  // namespace makeintro
