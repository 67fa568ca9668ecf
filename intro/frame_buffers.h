// The intro's off-screen buffers: 320 x 200 bytes, one palette index per
// pixel, rows of 320 bytes top to bottom. Their storage is placed when the
// intro starts (intro/memory_plan.h).
#pragma once

#include <cstdint>

namespace intro {

inline constexpr int SCREEN_WIDTH = 320;
inline constexpr int SCREEN_HEIGHT = 200;
inline constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;  // 64,000
// Blobs near the bottom of the spiral reach at most seven rows below row 199;
// the layer keeps spare rows for them so no addition leaves its storage.
inline constexpr int BLOB_LAYER_SPARE_ROWS = 7;
inline constexpr int BLOB_LAYER_BYTES = SCREEN_PIXELS + BLOB_LAYER_SPARE_ROWS * SCREEN_WIDTH;

// 4-byte aligned: the frame is copied to video memory in 32-bit units and the
// layer is filled in 32-bit units.
extern std::uint8_t* frame_buffer;  // SCREEN_PIXELS bytes
extern std::uint8_t* blob_layer;    // BLOB_LAYER_BYTES bytes

// Where memory allows, the decoded picture is kept between frames
// (intro/picture_copies.h): nullptr where it does not.
inline constexpr int PICTURE_COPY_BYTES = SCREEN_PIXELS;
// The colour-0 mask covers what the blob spiral can reach on screen: columns
// 85 to 266 (radius 75 around column 160, and the sprite's 32 columns), rows
// 25 to 199.
inline constexpr int COLOUR_0_MASK_FIRST_COLUMN = 85;
inline constexpr int COLOUR_0_MASK_COLUMNS = 182;
inline constexpr int COLOUR_0_MASK_FIRST_ROW = 25;
inline constexpr int COLOUR_0_MASK_ROWS = SCREEN_HEIGHT - COLOUR_0_MASK_FIRST_ROW;
inline constexpr int COLOUR_0_MASK_BYTES = COLOUR_0_MASK_COLUMNS * COLOUR_0_MASK_ROWS;  // 31,850
// With them, room for the letters style's glyph images (intro/caption.cpp).
inline constexpr int LETTER_IMAGES_BYTES = 40 * 1024;  // a caption of 300 pixels in letters of 14
extern std::uint8_t* picture_copy;   // PICTURE_COPY_BYTES bytes
extern std::uint8_t* colour_0_mask;  // COLOUR_0_MASK_BYTES bytes
extern std::uint8_t* letter_images;  // LETTER_IMAGES_BYTES bytes

}  // namespace intro
