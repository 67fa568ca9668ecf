// Keys pressed and released on the host, on their way into the emulated
// keyboard controller. The display side queues each key with the playback
// clock of its moment; the emulation side, at its next retrace, sends the
// scan codes at the current emulated time, keeping the keys as far apart in
// emulated time as they were in the listener's time (a quick press and
// release stays a quick one).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "pc/kbc.h"

namespace realtime {

class LiveKeyboard {
 public:
  explicit LiveKeyboard(std::uint32_t rate_hz) : rate_hz_(rate_hz) {}

  // Display side. at_frame: the playback clock when the key moved.
  void key(std::uint16_t hid_usage, bool pressed, std::uint64_t at_frame);

  // Emulation side: sends the keys queued since the last call.
  void deliver(pc::Kbc8042& kbc, pc::Clocks now);

  // Every byte sent and when it reaches the controller: with --keys this
  // replays the same run.
  const std::vector<pc::KeyEvent>& sent() const { return sent_; }

 private:
  struct Stroke {
    std::uint16_t hid_usage;
    bool pressed;
    std::uint64_t at_frame;
  };

  std::uint32_t rate_hz_;
  std::mutex mutex_;
  std::vector<Stroke> queue_;
  std::vector<Stroke> taking_;  // the emulation side's copy of the queue
  bool delivered_any_ = false;
  std::uint64_t last_frame_ = 0;  // the previous key's playback clock and emulated time
  pc::Clocks last_time_ = 0;
  std::vector<pc::KeyEvent> sent_;
};

}  // namespace realtime
