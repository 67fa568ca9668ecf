// What the page shows under the picture for the song a ModuleImage holds: its
// title and how long it plays before it repeats.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace web {

struct SongLabel {
  std::string title;   // the image's 24-byte title, without its padding
  double seconds = 0;  // from the first row to the end of the order list or the first repeat
};

// `image` must have passed core::check_module_image.
SongLabel song_label(std::span<const std::uint8_t> image);

}  // namespace web
