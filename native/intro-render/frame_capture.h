// Watches the emulated PC for displayed frames: a frame is named by the
// tick_count read at its start (taken when the program sets the DAC write
// index to 0, which it does right after reading the counter, with no port
// access in between) and captured when it is copied to video memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "options.h"
#include "pc/machine.h"
#include "rgb_image.h"

namespace render {

// 320 x 200 RGB of the mode-13h screen through the DAC; each 6-bit
// component v becomes (v << 2) | (v >> 4).
RgbImage screen_image(const pc::Vga& vga);

// "frame_XXXXX.png" with the tick in five upper-case hex digits.
std::string frame_file_name(std::uint32_t tick);

class FrameCapture {
 public:
  // Called for every frame shown: its tick and the numbers shown and written so far.
  using Observer = std::function<void(std::uint32_t tick, std::uint64_t shown, std::uint64_t written)>;

  FrameCapture(pc::Machine& machine, const Options& options, Observer observer);
  ~FrameCapture();
  FrameCapture(const FrameCapture&) = delete;
  FrameCapture& operator=(const FrameCapture&) = delete;

  std::uint64_t frames_shown() const { return shown_; }
  std::uint64_t frames_written() const { return written_; }
  // Requested ticks for which no frame at or past them was shown.
  std::vector<std::uint32_t> ticks_not_reached() const;

 private:
  void on_frame();

  pc::Machine& machine_;
  const Options& options_;
  Observer observer_;
  std::uint32_t frame_tick_ = 0;
  std::size_t next_request_ = 0;
  std::uint64_t shown_ = 0, written_ = 0;
};

}  // namespace render
