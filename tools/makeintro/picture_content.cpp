/*
 * Reduces a fitted picture to the stored form and measures the outcome. picture_content reduces
 * once to count the colour-0 pixels, picks the blob mode and reduces again if that mode leaves
 * other drawing colours; shown_picture turns the stored bytes back into visible colours for psnr
 * to compare with the fitted picture. The region functions work on the fitted picture alone.
 */
#include "picture_content.h"

#include <cmath>
#include <cstdlib>

#include "picture_reduce.h"

namespace makeintro {

PictureContent picture_content(const RgbImage& fitted, const PictureChoice& choice) {
  ReduceOptions options{choice.background, choice.tolerance, choice.dither, BEHIND_DRAWING_COLOURS, choice.colour_0};
  ReducedPicture reduced = reduce_picture(fitted, options);
  PictureContent out;
  out.colour_0_pixels = reduced.background_pixels;
  if (choice.blobs) {
    out.blobs = *choice.blobs;
  } else {
    out.blobs_chosen = true;
    // Of 64,000 pixels, 9,600 of colour 0 make a share of exactly 0.15, which still counts as
    // behind.
    const double share = double(reduced.background_pixels) / double(picture::PIXEL_COUNT);
    out.blobs = share >= BEHIND_SHARE ? Blobs::behind : Blobs::over;
  }
  picture::StoreRules rules{picture::PICTURE_COLOURS, false};
  if (out.blobs == Blobs::over) {
    // The number of drawing colours does not affect which pixels count as background, so
    // colour_0_pixels from the first reduction stays right.
    options.drawing_colours = OVER_DRAWING_COLOURS;
    reduced = reduce_picture(fitted, options);
    rules.colours = picture::OVER_PICTURE_COLOURS;
  }
  out.drawing_colours = reduced.drawing_colours;
  out.stored = picture::store_picture(reduced.picture, rules);
  return out;
}

RgbImage shown_picture(const std::vector<std::uint8_t>& stored) {
  const picture::StoredPicture s = picture::load_stored_picture(stored);
  RgbImage out(picture::WIDTH, picture::HEIGHT);
  // Full brightness is fade level 255: each 6-bit component times 255 / 256.
  const auto dac = [](std::uint8_t c) {
    // White does not stay white: 255 becomes 63, then 63 * 255 >> 8 = 62, and 62 widened to 8 bits
    // is 251.
    const int v = (c >> 2) * 255 >> 8;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
  };
  for (std::size_t k = 0; k < picture::PIXEL_COUNT; ++k) {
    const picture::Rgb& c = s.picture.palette[s.picture.pixels[k]];
    out.rgb[k * 3] = dac(c.r), out.rgb[k * 3 + 1] = dac(c.g), out.rgb[k * 3 + 2] = dac(c.b);
  }
  return out;
}

double psnr(const RgbImage& shown, const RgbImage& fitted) {
  double sum = 0;
  for (std::size_t k = 0; k < shown.rgb.size(); ++k) {
    const double d = double(shown.rgb[k]) - double(fitted.rgb[k]);
    sum += d * d;
  }
  const double mse = sum / double(shown.rgb.size());
  // Equal pictures have no error to divide by, so they get a fixed 99 dB.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

Region busiest_region(const RgbImage& fitted) {
  constexpr int CELL = 40;
  Region best{0, 0, CELL, CELL};
  // Starting below zero lets a flat picture, whose cells all sum to 0, still yield its first cell;
  // of equal cells the first one met stays.
  long most = -1;
  for (int top = 0; top + CELL <= fitted.height; top += CELL) {
    for (int left = 0; left + CELL <= fitted.width; left += CELL) {
      long detail = 0;
      for (int y = top; y < top + CELL; ++y) {
        for (int x = left; x + 1 < left + CELL; ++x) {
          const std::uint8_t* p = fitted.pixel(x, y);
          const std::uint8_t* right = fitted.pixel(x + 1, y);
          for (int c = 0; c < 3; ++c) detail += std::abs(p[c] - right[c]);
          if (y + 1 < fitted.height) {
            const std::uint8_t* below = fitted.pixel(x, y + 1);
            for (int c = 0; c < 3; ++c) detail += std::abs(p[c] - below[c]);
          }
        }
      }
      if (detail > most) most = detail, best = {left, top, CELL, CELL};
    }
  }
  return best;
}

bool overlaps(const Region& a, const Region& b) {
  return a.column < b.column + b.width && b.column < a.column + a.width && a.row < b.row + b.height &&
         b.row < a.row + a.height;
}

}  // namespace makeintro
