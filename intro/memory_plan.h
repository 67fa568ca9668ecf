// Where the intro's large pieces go: the content read from its file (the
// module image, the picture, the glyph sheet, the blob sprite) and its
// buffers (the pattern copies, the frame buffer, the blob layer) are not part
// of the executable's memory. Each takes the heap (the extended memory the
// host gave) when it has room left, else the conventional memory behind the
// program; so the executable asks DOS only for its image and small data, a
// song up to the card's memory plays wherever there is extended memory for
// it, and a machine without extended memory still plays when its
// conventional memory has room. The frame buffer and the blob layer share
// the module image's place: the player reads the image only while it starts,
// the frames are built only after that.
#pragma once

#include <cstdint>

#include "intro/frame_buffers.h"
#include "platform/platform.h"
#include "player/module_format.h"

namespace intro {

// The pieces in the order they are placed: the song first, so it takes the
// heap before anything else.
enum Placed : int { MODULE, PATTERN_AREA, PICTURE, GLYPH_SHEET, BLOB_SPRITE, PLACED_COUNT };
inline constexpr int CONTENT_PIECES = 4;  // the module, the picture, the glyph sheet, the blob sprite

// The frame buffer and the blob layer one behind the other (16-aligned), in
// the module's place once the player has started.
inline constexpr std::uint32_t FRAME_BUFFER_SPACE = (SCREEN_PIXELS + 15) / 16 * 16;
inline constexpr std::uint32_t FRAMES_BYTES = FRAME_BUFFER_SPACE + BLOB_LAYER_BYTES;
// The buffers, placed whatever the content.
inline constexpr std::uint32_t PLACED_BYTES = player::PATTERN_AREA_BYTES + FRAMES_BYTES;

struct MemoryPlan {
  bool fits;                     // false: `shortfall` more bytes are needed
  std::uint32_t shortfall;
  std::uint8_t* at[PLACED_COUNT];  // nullptr for a piece of 0 bytes (or one that did not fit)
  // Placed behind every piece where room is left, else nullptr: the
  // decoded picture kept between frames (intro/picture_copies.h).
  std::uint8_t* picture_copy;
  std::uint8_t* colour_0_mask;
  std::uint8_t* letter_images;
};

// The decoded picture's copies, placed only where room is left.
inline constexpr std::uint32_t COLOUR_0_MASK_SPACE = (COLOUR_0_MASK_BYTES + 15) / 16 * 16;
inline constexpr std::uint32_t PICTURE_COPIES_BYTES = PICTURE_COPY_BYTES + COLOUR_0_MASK_SPACE + LETTER_IMAGES_BYTES;

// The plan for pieces of `bytes` (0: not placed) in `heap` and `spare`, each
// 16-aligned, and the picture's copies behind them where room is left.
MemoryPlan plan_memory(platform::Memory heap, platform::Memory spare, const std::uint32_t (&bytes)[PLACED_COUNT]);

// The plan for content pieces of `content_bytes` (module, picture, glyph
// sheet, blob sprite; 0 for a piece already in memory) and the buffers, with
// the machine's heap and spare memory: the pattern area is zero-filled, and
// frame_buffer and blob_layer point at theirs (in the module's place: fill
// them only after player_start). On a machine without room it prints how
// much is missing and ends the process (exit code 8, DOS's "insufficient
// memory").
MemoryPlan place_memory(const std::uint32_t (&content_bytes)[CONTENT_PIECES]);

}  // namespace intro
