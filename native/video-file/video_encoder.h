// The encoder behind VideoFile, in a shared module of its own that is loaded
// only for a video: FFmpeg's libraries pull in over a hundred more, which
// would cost every other run of the front end tens of milliseconds to load.
#pragma once

#include <cstdint>
#include <span>

#include "video_file.h"

namespace video {

class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  virtual void add_frame(const std::uint8_t* indices, std::span<const std::uint8_t, 768> palette) = 0;
  virtual void add_audio(std::span<const std::int16_t> samples) = 0;
  virtual void finish() = 0;
  virtual std::uint64_t file_bytes() const = 0;
};

// The module's entry: opens `path`, written as `temporary` until finished,
// or throws std::runtime_error naming it.
using OpenVideoEncoder = VideoEncoder* (*)(const std::string& path, const std::string& temporary,
                                           const VideoSettings& settings);
inline constexpr const char* VIDEO_MODULE = "libintro_video.so";
inline constexpr const char* VIDEO_MODULE_ENTRY = "intro_open_video_encoder";

}  // namespace video
