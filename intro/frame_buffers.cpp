// The pointers to the intro's two off-screen buffers, set by place_buffers.
#include "intro/frame_buffers.h"

namespace intro {

std::uint8_t* frame_buffer;
std::uint8_t* blob_layer;

}  // namespace intro
