// The program's run in real time, for any front end with a display and an
// audio device of its own: at every retrace the keys that came in reach the
// keyboard controller, the frame goes to the display, the new mix goes to the
// audio ring, and the run waits (through `sleep`) until the listener's clock
// lets it go on. With a thread of its own the run blocks in `sleep`; without
// threads (a web page) `sleep` suspends it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "audio_ring.h"
#include "frame_handoff.h"
#include "live_keyboard.h"
#include "pacer.h"
#include "program_run.h"

namespace realtime {

inline constexpr std::uint32_t MIX_RATE_HZ = 44'100;
// How far the emulation may run ahead of what is heard (20 ms). With the
// retrace produced after the last wait (1/70 s) and a device buffer of 512
// frames (11.6 ms) a sample waits at most 46 ms before it is heard.
inline constexpr std::uint32_t AHEAD_FRAMES = 882;
inline constexpr std::uint32_t DEVICE_BUFFER_FRAMES = 512;
inline constexpr std::size_t RING_FRAMES = 8192;

class RealtimeRun {
 public:
  // ring: where the mix goes, its reads the clock; nullptr when no audio
  // device is open: then the wall clock paces and the mix is dropped.
  RealtimeRun(core::ProgramRun& run, AudioRing* ring, FrameHandoff& frames, LiveKeyboard& keys, Sleep sleep);

  // Called after each frame is posted (e.g. to wake the display).
  std::function<void()> on_frame_posted;

  // Runs the program to its end or until `sleep` throws core::StopRun; the
  // rest of the mix then goes to the ring, which is finished.
  core::ProgramRun::Result run();

  // The most frames the ring held right after the emulation fed it.
  std::size_t largest_buffered() const { return largest_buffered_; }

 private:
  void retrace(const core::Frame& frame);
  void feed();

  core::ProgramRun& run_;
  AudioRing* ring_;
  FrameHandoff& frames_;
  LiveKeyboard& keys_;
  Sleep sleep_;
  std::unique_ptr<PlaybackClock> clock_;
  Pacer pacer_;
  std::uint64_t produced_ = 0;
  std::size_t largest_buffered_ = 0;
};

}  // namespace realtime
