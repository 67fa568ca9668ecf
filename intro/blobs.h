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
inline constexpr std::uint32_t BLOB_PROVEN_LAST_STEP = 0x10000;

// Rebuilds blob_layer: every byte (spare rows included) to 40h, then blobs
// 25 down to 1 added from `sprite`, reading player::tick_count once per blob.
void draw_blobs_with(const std::uint8_t* sprite);

// draw_blobs_with the embedded BlobSprite. While one frame's blobs read
// steps within BLOB_PROVEN_*_STEP, at most one step apart, the sprite is
// added four bytes at a time with no check for a carry between bytes.
void draw_blobs();

// Every colour-0 pixel of frame_buffer takes the blob layer's value.
void compose_blobs();

// The over mode: the blob layer lights every pixel. A picture value v (below
// BLOB_OVER_COLOURS) under a layer value l becomes BLOB_OVER_BASE +
// v x BLOB_OVER_SHADES + the shade (l - 40h) / 8, at most 7: entry v's own
// ramp of brighter shades, shade 0 the colour itself. Only the spiral's reach
// is touched; elsewhere the layer is 40h and the picture's value shows the
// same colour.
inline constexpr std::uint8_t BLOB_OVER_BASE = 0x40;
inline constexpr int BLOB_OVER_SHADES = 8;
inline constexpr int BLOB_OVER_COLOURS = (256 - BLOB_OVER_BASE) / BLOB_OVER_SHADES;  // 24
void compose_blobs_over();

// Every value v of `pixels` (a frame) within the spiral's reach as its
// ramp's base entry, BLOB_OVER_BASE + v x BLOB_OVER_SHADES: the frame
// compose_blobs_over makes where no blob lies. False, with nothing changed,
// where a value there is BLOB_OVER_COLOURS or more.
bool over_reach_to_base(std::uint8_t* pixels);

// The over mode without the layer: frame_buffer holds the picture with its
// reach at the base entries (over_reach_to_base), and blobs 25 down to 1 of
// the embedded sprite are summed alone into the colour-0 mask's storage
// (which must be zero, as clear_blob_sums leaves it), reading
// player::tick_count once per blob; every pixel a sum reaches takes its
// shade, and the sums go back to zero. The same frame as draw_blobs, the
// base entries, compose_blobs_over, at a cost that follows the sprites'
// pixels rather than the reach.
void add_blobs_over();

// add_blobs_over with `sprite`, its sums always checked.
void add_blobs_over_with(const std::uint8_t* sprite);

// The sums add_blobs_over starts from: all zero.
void clear_blob_sums();

// The blob spiral without the layer: frame_buffer holds the picture with
// colour 0 as 40h (copy_blob_base), and blobs 25 down to 1 of the embedded
// sprite are added where colour_0_mask is FFh, reading player::tick_count
// once per blob. The same frame as draw_blobs, decode, compose. While one
// frame's blobs read steps within BLOB_PROVEN_*_STEP, at most one step
// apart, four bytes are added at a time with no check for a carry between
// bytes; else one byte at a time.
void add_blobs_behind();

}  // namespace intro
