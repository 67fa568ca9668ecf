// A look at the picture as the intro shows it: palette at the VGA's 6 bits
// per component, stand-in caption boxes at their place, and optionally a
// stand-in blob spiral at a given tick shown through the colour-0 pixels.
// Scaled 2 x 2.4 so that the pixels have their displayed shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "background_picture.h"

namespace picdraw {

void write_preview(const std::string& path, const picture::IndexedPicture& pic, std::optional<std::uint32_t> blob_tick);

}  // namespace picdraw
