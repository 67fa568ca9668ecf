// intro-render's status on stderr: on a terminal one line rewritten in place,
// with a bar over the intro's timeline; otherwise a plain line every 1000h
// ticks.
#pragma once

#include <cstdint>

namespace render {

struct Status {
  std::uint32_t tick;          // of the frame last shown
  double seconds;              // emulated
  std::uint64_t shown;         // frames the program drew (copied to video memory) so far
  std::uint64_t written;       // PNG frames written
  std::uint64_t video_frames;  // pictures in the video, when one is made
};

class Progress {
 public:
  explicit Progress(bool video);
  void update(const Status& status);
  void end_line();  // before anything else is printed

 private:
  static constexpr std::uint32_t STEP = 0x1000;
  bool terminal_;
  bool video_;
  bool open_ = false;
  std::uint32_t next_tick_ = 0;
};

}  // namespace render
