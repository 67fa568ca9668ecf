// Storage of the intro's two off-screen buffers (zero-initialised statics).
#include "intro/frame_buffers.h"

namespace intro {

alignas(4) std::uint8_t frame_buffer[SCREEN_PIXELS];
alignas(4) std::uint8_t blob_layer[SCREEN_PIXELS + BLOB_LAYER_SPARE_ROWS * SCREEN_WIDTH];

}  // namespace intro
