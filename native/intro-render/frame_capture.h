// Writes the frames --frames asks for as PNG files: a frame is named by the
// tick_count read at its start and written as it is copied to video memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame.h"
#include "options.h"
#include "tools/fileio/rgb_image.h"

namespace render {

// 320 x 200 RGB of a frame through its palette, each 6-bit component v as
// (v << 2) | (v >> 4).
RgbImage screen_image(const core::Frame& frame);

// "frame_XXXXX.png" with the tick in five upper-case hex digits.
std::string frame_file_name(std::uint32_t tick);

class FrameCapture {
 public:
  // Called for every frame shown: its tick and the numbers shown and written so far.
  using Observer = std::function<void(std::uint32_t tick, std::uint64_t shown, std::uint64_t written)>;

  FrameCapture(const Options& options, Observer observer);

  // A frame was copied to video memory.
  void present(const core::Frame& frame);

  std::uint64_t frames_shown() const { return shown_; }
  std::uint64_t frames_written() const { return written_; }
  // Requested ticks for which no frame at or past them was shown.
  std::vector<std::uint32_t> ticks_not_reached() const;

 private:
  const Options& options_;
  Observer observer_;
  std::size_t next_request_ = 0;
  std::uint64_t shown_ = 0, written_ = 0;
};

}  // namespace render
