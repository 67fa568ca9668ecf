/*
 * Builds the ink palette by interpolating linearly between a few fixed colour stops.
 */
#include "ink_palette.h"

#include <cmath>

namespace picdraw {

namespace {

struct Stop {
  double t, r, g, b;
};

// Darkness stops of the ink: warm and light when thin, brown-black when thick.
constexpr Stop INK[] = {
    {0.00, 255, 255, 255}, {0.25, 236, 219, 188}, {0.50, 196, 158, 112},
    {0.75, 128, 86, 54},   {1.00, 48, 28, 20},
};

}  // namespace

std::array<picture::Rgb, picture::PALETTE_COLOURS> ink_palette() {
  std::array<picture::Rgb, picture::PALETTE_COLOURS> palette{};
  palette[0] = picture::WHITE;
  for (std::size_t k = 1; k < picture::PICTURE_COLOURS; ++k) {
    const double t = static_cast<double>(k) / (picture::PICTURE_COLOURS - 1);
    // Finds the segment holding t. The last stop must stay at 1.00, the largest t, or the search
    // would run past the table. With 12 inks, k = 1 gives t = 1/12, a third of the first segment:
    // (249, 243, 233).
    std::size_t s = 0;
    while (INK[s + 1].t < t) ++s;
    const Stop &a = INK[s], &b = INK[s + 1];
    const double f = (t - a.t) / (b.t - a.t);
    auto mix = [f](double u, double v) { return static_cast<std::uint8_t>(std::lround(u + (v - u) * f)); };
    palette[k] = picture::Rgb{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
  }
  return palette;
}

}  // namespace picdraw
