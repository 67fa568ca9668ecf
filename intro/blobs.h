// The blob spiral: 25 additive sprites summed into the blob layer, shown
// through the picture's colour-0 pixels.
#pragma once

#include <cstdint>

namespace intro {

inline constexpr int BLOB_COUNT = 25;
inline constexpr int BLOB_SIZE = 32;  // the sprite is BLOB_SIZE x BLOB_SIZE bytes
inline constexpr int BLOB_RADIUS_STEP = 3;  // blob i lies on radius 3 x i
inline constexpr int BLOB_CENTRE_COLUMN = 160;
inline constexpr int BLOB_CENTRE_ROW = 100;
inline constexpr std::uint8_t BLOB_LAYER_BASE = 0x40;  // first entry of the blob ramp
inline constexpr int BLOB_TICK_SHIFT = 6;  // the spiral turns once every 64 ticks

// The sprite's top-left corner of blob i (1 to 25) at `tick`.
struct BlobCorner {
  int column;
  int row;
};
BlobCorner blob_corner(std::uint32_t tick, int i);

// The spiral steps (tick_count >> 6) over which the embedded sprite's sums
// are proven (by a test over every position and every mix of a step and the
// next among one frame's blobs) never to reach 100h in any byte.
inline constexpr std::uint32_t BLOB_PROVEN_FIRST_STEP = 0;
inline constexpr std::uint32_t BLOB_PROVEN_LAST_STEP = 0x400;

// Rebuilds blob_layer: every byte (spare rows included) to 40h, then blobs
// 25 down to 1 added from `sprite`, reading player::tick_count once per blob.
void draw_blobs_with(const std::uint8_t* sprite);

// draw_blobs_with the embedded BlobSprite. While one frame's blobs read
// steps within BLOB_PROVEN_*_STEP, at most one step apart, the sprite is
// added four bytes at a time with no check for a carry between bytes.
void draw_blobs();

// Every colour-0 pixel of frame_buffer takes the blob layer's value.
void compose_blobs();

// The blob spiral without the layer: frame_buffer holds the picture with
// colour 0 as 40h (copy_blob_base), and blobs 25 down to 1 of the embedded
// sprite are added where colour_0_mask is FFh, reading player::tick_count
// once per blob. The same frame as draw_blobs, decode, compose. While one
// frame's blobs read steps within BLOB_PROVEN_*_STEP, at most one step
// apart, four bytes are added at a time with no check for a carry between
// bytes; else one byte at a time.
void add_blobs_behind();

}  // namespace intro
