/*
 * Ties the run of a program to the listener's clock. Each retrace posts the frame, delivers the
 * waiting keys and then feeds the new mix, which is where the run may wait. The mix is fed once
 * more when the program ends by itself, and the ring is finished last, after everything has gone
 * into it.
 */
#include "realtime_run.h"

#include <algorithm>
#include <memory>

namespace realtime {

namespace {
std::unique_ptr<PlaybackClock> clock_for(const AudioRing* ring) {
  if (ring) return std::make_unique<DeviceClock>(*ring);
  return std::make_unique<WallClock>(MIX_RATE_HZ);
}
}  // namespace

RealtimeRun::RealtimeRun(core::ProgramRun& run, AudioRing* ring, FrameHandoff& frames, LiveKeyboard& keys,
                         Sleep sleep)
    : run_(run),
      ring_(ring),
      frames_(frames),
      keys_(keys),
      sleep_(std::move(sleep)),
      clock_(clock_for(ring)),
      pacer_(*clock_, MIX_RATE_HZ, AHEAD_FRAMES) {}

void RealtimeRun::feed() {
  const std::span<const std::int16_t> fresh = run_.take_audio();
  const std::size_t frames = fresh.size() / CHANNELS;
  produced_ += frames;
  if (ring_) {
    largest_buffered_ = std::max(largest_buffered_, feed_and_pace(*ring_, pacer_, fresh.data(), frames, sleep_));
  } else {
    // Without a ring the pacer goes by the total produced so far, not by the new frames.
    pace(pacer_, produced_, sleep_);
  }
}

void RealtimeRun::retrace(const core::Frame& frame) {
  frames_.post(frame.pixels, *frame.palette, frame.tick);
  if (on_frame_posted) on_frame_posted();
  pc::Machine& machine = run_.machine();
  keys_.deliver(machine.kbc(), machine.now());
  feed();
}

core::ProgramRun::Result RealtimeRun::run() {
  run_.on_frame = [this](const core::Frame& frame) { retrace(frame); };
  core::ProgramRun::Result result{true, 0};
  try {
    result = run_.run();
    if (!result.stopped) feed();  // the mix up to the program's exit
  } catch (const core::StopRun&) {  // from a wait while the last of the mix was fed
    result = {true, 0};
  }
  // The callback holds `this`, while run_ belongs to the caller and may outlive this object.
  run_.on_frame = nullptr;
  if (ring_) ring_->finish();
  return result;
}

}  // namespace realtime
