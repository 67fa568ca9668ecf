// The moment of a release's poster: the blob spiral where it shows most.
#pragma once

#include <cstdint>

#include "tools/contentblock/content_block_file.h"

namespace makeintro {

// The tick_count, among the blob spiral's steps before the content's end
// (its settings' end_tick), at which the blobs cover the most of what shows
// them: the picture's colour-0 pixels (every pixel with the blobs over the
// picture), weighted by the sprite's values. The earliest of equals; 0 (the
// first picture) where the content ends before the spiral begins.
std::uint32_t poster_tick(const contentblock::Content& content);

}  // namespace makeintro
