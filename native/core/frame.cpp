/*
 * Flattens a palette into consecutive red, green, blue bytes, widening each 6-bit component: 32
 * becomes 130.
 */
#include "frame.h"

namespace core {

PaletteRgb palette_rgb(const pc::Palette& palette) {
  PaletteRgb rgb;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    rgb[3 * i] = eight_bits(palette[i].red);
    rgb[3 * i + 1] = eight_bits(palette[i].green);
    rgb[3 * i + 2] = eight_bits(palette[i].blue);
  }
  return rgb;
}

}  // namespace core
