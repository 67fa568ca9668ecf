/*
 * Collects strokes from one thread and sends them as scan bytes on another. `key` only appends
 * under the mutex; `deliver` swaps the whole queue out under it and then works unlocked, recording
 * each byte with the time `send` returns.
 */
#include "live_keyboard.h"

#include <algorithm>

#include "key_map.h"
#include "pc/clock.h"

namespace realtime {

namespace {
// A key is never held back longer than about the pacing buffer.
constexpr pc::Clocks LONGEST_DELAY = pc::INPUT_CLOCK_HZ / 20;
}  // namespace

void LiveKeyboard::key(std::uint16_t hid_usage, bool pressed, std::uint64_t at_frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back({hid_usage, pressed, at_frame});
}

void LiveKeyboard::deliver(pc::Kbc8042& kbc, pc::Clocks now) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return;
    taking_.swap(queue_);
  }
  for (const Stroke& stroke : taking_) {
    pc::Clocks at = now;
    // The first stroke, and one no later than its predecessor, goes out at `now`; the test also
    // keeps the unsigned subtraction from wrapping.
    if (delivered_any_ && stroke.at_frame > last_frame_) {
      const std::uint64_t apart = (stroke.at_frame - last_frame_) * pc::INPUT_CLOCK_HZ / rate_hz_;
      // At 44,100 Hz, 441 frames become a hundredth of `INPUT_CLOCK_HZ`.
      at = std::clamp(last_time_ + apart, now, now + LONGEST_DELAY);
    }
    delivered_any_ = true;
    last_frame_ = stroke.at_frame;
    last_time_ = at;
    const ScanBytes codes = scan_codes(stroke.hid_usage, stroke.pressed);
    for (std::uint8_t i = 0; i < codes.count; ++i) sent_.push_back({kbc.send(at, codes.bytes[i]), codes.bytes[i]});
  }
  // Must be empty before the next swap, or old strokes would return to the queue.
  taking_.clear();
}

}  // namespace realtime
