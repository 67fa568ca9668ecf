// The latest frame from the emulation to the display: the picture in video
// memory, the DAC palette it is shown with, and the tick it was built for.
// The display takes only the newest one; frames it had no time for are
// skipped, never queued.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "frame.h"
#include "pc/vga.h"

namespace realtime {

struct ShownFrame {
  std::array<std::uint8_t, core::SCREEN_PIXELS> pixels{};  // palette indices, rows top to bottom
  pc::Palette palette{};                                 // 6-bit components
  std::uint32_t tick = 0;                                // tick_count of the frame
  std::uint64_t number = 0;                              // 1 for the first frame posted
};

class FrameHandoff {
 public:
  // Emulation side.
  void post(const std::uint8_t* pixels, const pc::Palette& palette, std::uint32_t tick);
  // Display side: copies the latest frame into `frame` if one newer than
  // `frame.number` was posted; returns whether it did.
  bool take(ShownFrame& frame);

 private:
  std::mutex mutex_;
  ShownFrame latest_;
};

}  // namespace realtime
