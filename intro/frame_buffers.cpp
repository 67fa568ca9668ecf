// The pointers to the intro's off-screen buffers, set by place_buffers.
#include "intro/frame_buffers.h"

namespace intro {

std::uint8_t* frame_buffer;
std::uint8_t* blob_layer;
std::uint8_t* picture_copy;
std::uint8_t* colour_0_mask;
std::uint8_t* letter_images;

}  // namespace intro
