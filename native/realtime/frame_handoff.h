// The latest frame from the emulation to the display: the picture in video
// memory, the DAC palette it is shown with, and the tick it was built for.
// The display takes only the newest one; frames it had no time for are
// skipped, never queued.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "hardware/vga.h"
#include "pc/vga.h"

namespace realtime {

inline constexpr int SCREEN_WIDTH = 320, SCREEN_HEIGHT = 200;

struct Frame {
  std::array<std::uint8_t, hardware::MODE13_BYTES> pixels{};  // palette indices, rows top to bottom
  pc::Palette palette{};                                 // 6-bit components
  std::uint32_t tick = 0;                                // tick_count of the frame
  std::uint64_t number = 0;                              // 1 for the first frame posted
};

// 8-bit R, G, B, A bytes per pixel; each 6-bit component v as (v << 2) | (v >> 4).
void to_rgba(const Frame& frame, std::uint8_t* rgba);

class FrameHandoff {
 public:
  // Emulation side.
  void post(const std::uint8_t* pixels, const pc::Palette& palette, std::uint32_t tick);
  // Display side: copies the latest frame into `frame` if one newer than
  // `frame.number` was posted; returns whether it did.
  bool take(Frame& frame);

 private:
  std::mutex mutex_;
  Frame latest_;
};

}  // namespace realtime
