// The title as the image stores it; the play time as every tool measures it.
#include "song_label.h"

#include <algorithm>

#include "player/module_format.h"
#include "song_length.h"

namespace web {

SongLabel song_label(std::span<const std::uint8_t> image) {
  using player::prefix::TITLE, player::prefix::TITLE_BYTES;
  SongLabel label;
  const auto* title = reinterpret_cast<const char*>(image.data() + TITLE);
  label.title.assign(title, std::find(title, title + TITLE_BYTES, '\0'));
  label.title.erase(label.title.find_last_not_of(' ') + 1);
  label.seconds = s3m::song_seconds(image);
  return label;
}

}  // namespace web
