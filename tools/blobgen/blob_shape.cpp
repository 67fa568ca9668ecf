// Computes the blob's amounts with a rounding that does not depend on the
// floating-point environment's ties, so every machine makes the same bytes.
#include "blob_shape.h"

#include <cmath>

namespace blobgen {

namespace {

std::uint8_t round_half_even(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  double result = fraction > 0.5 ? floor + 1 : floor;
  if (fraction == 0.5) result = std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
  return static_cast<std::uint8_t>(result);
}

}  // namespace

std::vector<std::uint8_t> blob_sprite(const BlobShape& shape) {
  std::vector<std::uint8_t> sprite(SPRITE_SIZE * SPRITE_SIZE, 0);
  constexpr double centre = (SPRITE_SIZE - 1) / 2.0;
  for (int y = 0; y < SPRITE_SIZE; ++y) {
    for (int x = 0; x < SPRITE_SIZE; ++x) {
      const double d2 = ((x - centre) * (x - centre) + (y - centre) * (y - centre)) /
                        (shape.radius * shape.radius);
      if (d2 >= 1.0) continue;
      const double falloff = (1.0 - d2) * (1.0 - d2);
      sprite[y * SPRITE_SIZE + x] = round_half_even(shape.peak * falloff);
    }
  }
  return sprite;
}

}  // namespace blobgen
