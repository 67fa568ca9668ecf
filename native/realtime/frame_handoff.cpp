/*
 * Holds a single frame under a mutex: `post` overwrites it and raises its number, and `take`
 * copies it whole only when that number differs from the caller's.
 */
#include "frame_handoff.h"

#include <cstring>

namespace realtime {

void FrameHandoff::post(const std::uint8_t* pixels, const pc::Palette& palette, std::uint32_t tick) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::memcpy(latest_.pixels.data(), pixels, latest_.pixels.size());
  latest_.palette = palette;
  latest_.tick = tick;
  ++latest_.number;
}

bool FrameHandoff::take(ShownFrame& frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (latest_.number == frame.number) return false;
  frame = latest_;
  return true;
}

}  // namespace realtime
