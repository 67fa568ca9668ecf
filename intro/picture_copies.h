// The decoded picture kept between frames, where memory allows. A frame then
// starts as one 32-bit block copy (16,000 moves) whatever the picture's
// detail, where decoding the codes costs a step per code: up to nine times
// that for a photo. Three pieces, made once:
//   picture_copy   the picture as decoded, for the frames before the blobs;
//   blob_layer     the picture with colour 0 as 40h (the blob layer's value
//                  where no blob lies): the blob phase's frames start from
//                  it, and the layer itself is then not needed;
//   colour_0_mask  FFh where the picture is colour 0, else 0, over what the
//                  spiral can reach: the blobs are added through it.
// The over mode replaces the last two (prepare_over_base): the blob layer's
// storage holds the picture with the spiral's reach at its ramps' base
// entries, the blob phase's start, and the mask's the sprites' sums.
#pragma once

#include <cstdint>

namespace intro {

// Makes the three pieces from `picture` (pixel codes, at most
// `picture_bytes` read). False, with nothing made, when picture_copy or
// colour_0_mask has no storage.
bool prepare_picture_copies(const std::uint8_t* picture, std::uint32_t picture_bytes);

// prepare_picture_copies of the run's BackgroundPicture, once per content:
// whether the pieces are there. The blob layer's storage must be free (it is
// the module's until the player has started).
bool content_picture_copies();

// The over mode's pieces from picture_copy (made by prepare_picture_copies):
// the base in the blob layer's storage, the sums zero. False where
// over_reach_to_base refused the picture (the blob layer's storage then
// holds the picture as decoded).
bool prepare_over_base();

// content_picture_copies, then (once) prepare_over_base: whether the over
// mode's pieces are there.
bool content_over_base();

// Forgets that the run's pieces were made (the blob layer was used as a
// layer meanwhile): the next content_picture_copies makes them again.
void forget_picture_copies();

// frame_buffer <- picture_copy, in 32-bit units.
void copy_picture();

// frame_buffer <- the picture with colour 0 as 40h, in 32-bit units.
void copy_blob_base();

// frame_buffer <- the over mode's base (prepare_over_base), in 32-bit units.
void copy_over_base();

}  // namespace intro
