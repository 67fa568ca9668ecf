// Pacing of the emulation by the listener's clock: emulated time may run
// ahead of what has been played by at most a small buffer, so picture and
// sound never drift apart. The clock is the audio device's (frames it has
// taken), or the wall clock when no device could be opened.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "audio_ring.h"

namespace realtime {

using Microseconds = std::chrono::microseconds;

// How far the listener has got, in frames of the mix.
class PlaybackClock {
 public:
  virtual ~PlaybackClock() = default;
  virtual std::uint64_t frames_played() = 0;
  // The emulation fell behind by more than a buffer: a clock that runs on
  // regardless (the wall clock) starts again from `frames`, so that the
  // emulation does not race to catch up. The audio clock never runs ahead.
  virtual void restart_at(std::uint64_t /*frames*/) {}
};

// The frames the device has taken from the ring.
class DeviceClock : public PlaybackClock {
 public:
  explicit DeviceClock(const AudioRing& ring) : ring_(ring) {}
  std::uint64_t frames_played() override { return ring_.frames_played(); }

 private:
  const AudioRing& ring_;
};

// The wall clock in frames at `rate_hz`, from its construction.
class WallClock : public PlaybackClock {
 public:
  using Now = std::function<std::chrono::steady_clock::time_point()>;
  explicit WallClock(std::uint32_t rate_hz, Now now = std::chrono::steady_clock::now);
  std::uint64_t frames_played() override;
  void restart_at(std::uint64_t frames) override;

 private:
  std::uint32_t rate_hz_;
  Now now_;
  std::chrono::steady_clock::time_point origin_;
  std::uint64_t origin_frames_ = 0;
};

class Pacer {
 public:
  // ahead_frames: how far the emulation may be ahead of the clock before it waits.
  Pacer(PlaybackClock& clock, std::uint32_t rate_hz, std::uint32_t ahead_frames);

  // The emulation has produced `produced` frames in all: how long it should
  // wait before running on (zero: run on now).
  Microseconds wait_before_running(std::uint64_t produced);

  std::uint32_t ahead_frames() const { return ahead_frames_; }
  std::uint32_t rate_hz() const { return rate_hz_; }

 private:
  PlaybackClock& clock_;
  std::uint32_t rate_hz_;
  std::uint32_t ahead_frames_;
};

// Sleeps for the given time, or suspends the caller until then (a web page
// without threads); may throw to end the run.
using Sleep = std::function<void(Microseconds)>;

// The emulation's side at a retrace: hands the new frames to the ring (waiting
// for room if it has none) and then waits until the emulation may run on.
// Returns the most frames the ring held right after a write: the newest
// frame's wait before the device takes it.
std::size_t feed_and_pace(AudioRing& ring, Pacer& pacer, const std::int16_t* samples, std::size_t frames,
                   const Sleep& sleep);

// The same without an audio device: only waits.
void pace(Pacer& pacer, std::uint64_t produced, const Sleep& sleep);

}  // namespace realtime
