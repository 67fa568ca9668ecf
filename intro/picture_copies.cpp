// The decoded picture's copies and the colour-0 mask.
#include "intro/picture_copies.h"

#include "intro/blobs.h"
#include "intro/content.h"
#include "intro/frame_buffers.h"
#include "intro/picture.h"

namespace intro {

namespace {

std::uint32_t made_for = 0;  // the content_serial() whose pieces are there; 0: none

}  // namespace

bool prepare_picture_copies(const std::uint8_t* picture, std::uint32_t picture_bytes) {
  if (picture_copy == nullptr || colour_0_mask == nullptr) return false;
  // A picture whose codes end early leaves the rest of the frame as the
  // decoder found it: zero, as a frame decoded into a fresh buffer.
  __builtin_memset(picture_copy, 0, PICTURE_COPY_BYTES);
  decode_picture_codes(picture, picture_bytes, picture_copy);
  for (int k = 0; k < SCREEN_PIXELS; ++k) blob_layer[k] = picture_copy[k] != 0 ? picture_copy[k] : BLOB_LAYER_BASE;
  std::uint8_t* mask = colour_0_mask;
  for (int row = COLOUR_0_MASK_FIRST_ROW; row < SCREEN_HEIGHT; ++row) {
    const std::uint8_t* pixels = picture_copy + row * SCREEN_WIDTH + COLOUR_0_MASK_FIRST_COLUMN;
    for (int c = 0; c < COLOUR_0_MASK_COLUMNS; ++c) *mask++ = pixels[c] == 0 ? 0xFF : 0x00;
  }
  return true;
}

bool content_picture_copies() {
  if (made_for != content_serial() && prepare_picture_copies(content().picture, content().picture_bytes)) {
    made_for = content_serial();
  }
  return made_for == content_serial();
}

void forget_picture_copies() { made_for = 0; }

void copy_picture() { __builtin_memcpy(frame_buffer, picture_copy, SCREEN_PIXELS); }

void copy_blob_base() { __builtin_memcpy(frame_buffer, blob_layer, SCREEN_PIXELS); }

}  // namespace intro
