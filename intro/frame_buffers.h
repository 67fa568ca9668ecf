// The intro's two off-screen buffers: 320 x 200 bytes, one palette index per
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

}  // namespace intro
