// The picture's colours: 0 is the white paper, 1..12 a sepia ink from a
// faint warm wash to a deep brown, evenly spaced in darkness so that
// anti-aliased edges shade smoothly.
#pragma once

#include <array>

#include "background_picture.h"

namespace picdraw {

std::array<picture::Rgb, picture::PALETTE_COLOURS> ink_palette();

}  // namespace picdraw
