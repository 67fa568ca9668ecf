// Which tracker format a song file is, told from its bytes alone.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace s3m {

enum class SongFormat {
  s3m,
  mod,           // a signature at 1080 (31 samples)
  soundtracker,  // 15 samples, no signature: told by its sizes adding up
  xm,
  it,
  other,    // a known format or file kind we do not take
  unknown,
};

struct DetectedFormat {
  SongFormat format = SongFormat::unknown;
  // What the file is, for messages: "an IT module", "a zip archive".
  std::string description;
  // For `other`: what the user can do about it.
  std::string advice;
};

DetectedFormat detect_song_format(std::span<const std::uint8_t> file);

// The format in a few words for --info: "S3M", "MOD (M.K., 4 channels)".
std::string format_label(std::span<const std::uint8_t> file);

}  // namespace s3m
