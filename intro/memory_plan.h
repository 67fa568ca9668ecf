// Where the intro's large buffers go: the module copy, the pattern copies and
// the two frame buffers are not part of the executable's memory. The heap
// takes them first, and what it cannot hold goes to the conventional memory
// behind the program (the module copy is left out instead); so the executable asks
// DOS only for its image and small data, and a machine without extended
// memory still plays when its conventional memory has room.
#pragma once

#include <cstdint>

#include "intro/frame_buffers.h"
#include "platform/platform.h"
#include "player/module_format.h"

namespace intro {

// The buffers placed besides the module copy, in the order they are placed.
inline constexpr std::uint32_t PLACED_BUFFER_BYTES[] = {
    player::PATTERN_AREA_BYTES, SCREEN_PIXELS, BLOB_LAYER_BYTES};
inline constexpr std::uint32_t PLACED_BYTES = player::PATTERN_AREA_BYTES + SCREEN_PIXELS + BLOB_LAYER_BYTES;

struct MemoryPlan {
  bool fits;                     // false: `shortfall` more bytes are needed
  std::uint32_t shortfall;
  std::uint8_t* module_scratch;  // nullptr: the player reads the image where it lies
  std::uint8_t* pattern_area;
  std::uint8_t* frame_buffer;
  std::uint8_t* blob_layer;
  // Placed behind the others where room is left, else nullptr: the
  // decoded picture kept between frames (intro/picture_copies.h).
  std::uint8_t* picture_copy;
  std::uint8_t* colour_0_mask;
};

// The optional buffers, in the order they are placed.
inline constexpr std::uint32_t PICTURE_COPIES_BYTES = PICTURE_COPY_BYTES + COLOUR_0_MASK_BYTES;

// The plan for a module body of `body_bytes` in `heap` and `spare`. The
// module copy is made only at the heap's start, and only when the buffers
// fit behind it.
MemoryPlan plan_memory(platform::Memory heap, platform::Memory spare, std::uint32_t body_bytes);

// Plans for the module `image_length` (prefix included) with the machine's
// heap and spare memory, zero-fills the buffers and points frame_buffer and
// blob_layer at theirs; on a machine without room it prints how much is
// missing and ends the process (exit code 8, DOS's "insufficient memory").
MemoryPlan place_buffers(std::uint32_t image_length);

}  // namespace intro
