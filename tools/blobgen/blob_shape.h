// The BlobSprite's shape: a soft round blob, highest in the middle.
#pragma once

#include <cstdint>
#include <vector>

namespace blobgen {

inline constexpr int SPRITE_SIZE = 32;  // rows and columns

struct BlobShape {
  double peak = 0;    // amount at the centre
  double radius = 0;  // pixels from the sprite's centre to where the blob reaches 0
};

// SPRITE_SIZE x SPRITE_SIZE amounts, top row first: peak x (1 - d^2 / radius^2)^2
// at distance d from the centre (15.5, 15.5), to the nearest integer with
// halves to even, 0 outside the radius. The curve is flat at the centre and
// meets 0 smoothly at the rim, so overlapping blobs add without hard edges.
std::vector<std::uint8_t> blob_sprite(const BlobShape& shape);

}  // namespace blobgen
