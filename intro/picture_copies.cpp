// The decoded picture's copies and the colour-0 mask.
#include "intro/picture_copies.h"

#include "intro/blobs.h"
#include "intro/content.h"
#include "intro/frame_buffers.h"
#include "intro/picture.h"

namespace intro {

namespace {

std::uint32_t made_for = 0;  // the content_serial() whose pieces are there; 0: none
// Whether the over mode's base was made (for made_for), and whether it could
// be: every value of the reach below BLOB_OVER_COLOURS.
bool over_base_checked = false;
bool over_base_made = false;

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
    over_base_checked = false;
  }
  return made_for == content_serial();
}

bool content_over_base() {
  if (!content_picture_copies()) return false;
  if (!over_base_checked) {
    over_base_checked = true;
    over_base_made = prepare_over_base();
  }
  return over_base_made;
}

bool prepare_over_base() {
  __builtin_memcpy(blob_layer, picture_copy, SCREEN_PIXELS);
  if (!over_reach_to_base(blob_layer)) return false;
  clear_blob_sums();
  return true;
}

void forget_picture_copies() { made_for = 0; }

void copy_picture() { __builtin_memcpy(frame_buffer, picture_copy, SCREEN_PIXELS); }

void copy_blob_base() { __builtin_memcpy(frame_buffer, blob_layer, SCREEN_PIXELS); }

void copy_over_base() { __builtin_memcpy(frame_buffer, blob_layer, SCREEN_PIXELS); }

}  // namespace intro
