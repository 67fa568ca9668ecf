// Writes the frames --frames asks for as PNG files: a frame is named by the
// tick_count read at its start and taken as it is copied to video memory;
// the files are written on threads of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame.h"
#include "options.h"
#include "png_writer.h"

namespace render {

// "frame_XXXXX.png" with the tick in five upper-case hex digits.
std::string frame_file_name(std::uint32_t tick);

class FrameCapture {
 public:
  // Called for every frame shown: its tick and the numbers shown and written so far.
  using Observer = std::function<void(std::uint32_t tick, std::uint64_t shown, std::uint64_t written)>;

  FrameCapture(const Options& options, Observer observer);

  // A frame was copied to video memory.
  void present(const core::Frame& frame);
  // Waits for the files; throws the first failure.
  void finish();
  // After a failed run: removes the files written.
  void discard();

  std::uint64_t frames_shown() const { return shown_; }
  std::uint64_t frames_written() const { return written_; }
  // Requested ticks for which no frame at or past them was shown.
  std::vector<std::uint32_t> ticks_not_reached() const;

 private:
  const Options& options_;
  Observer observer_;
  std::optional<PngWriter> writer_;
  std::size_t next_request_ = 0;
  std::uint64_t shown_ = 0, written_ = 0;
};

}  // namespace render
