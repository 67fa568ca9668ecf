#include "pacer.h"

#include <algorithm>

namespace realtime {

namespace {
// Waits are cut into short pieces: the device may take a burst of frames
// while the emulation sleeps, and a request to stop (thrown from `sleep`)
// should be seen soon.
constexpr Microseconds LONGEST_SLEEP{2'000};
}  // namespace

WallClock::WallClock(std::uint32_t rate_hz, Now now) : rate_hz_(rate_hz), now_(std::move(now)), origin_(now_()) {}

std::uint64_t WallClock::frames_played() {
  const auto elapsed = std::chrono::duration_cast<Microseconds>(now_() - origin_).count();
  return origin_frames_ + static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed, 0)) * rate_hz_ / 1'000'000;
}

void WallClock::restart_at(std::uint64_t frames) {
  origin_ = now_();
  origin_frames_ = frames;
}

Pacer::Pacer(PlaybackClock& clock, std::uint32_t rate_hz, std::uint32_t ahead_frames)
    : clock_(clock), rate_hz_(rate_hz), ahead_frames_(ahead_frames) {}

Microseconds Pacer::wait_before_running(std::uint64_t produced) {
  const std::uint64_t played = clock_.frames_played();
  if (played > produced + ahead_frames_) clock_.restart_at(produced);
  if (produced <= played + ahead_frames_) return Microseconds{0};
  const std::uint64_t excess = produced - played - ahead_frames_;
  // Rounded up, so that the wait is never too short to change anything.
  return Microseconds{static_cast<std::int64_t>((excess * 1'000'000 + rate_hz_ - 1) / rate_hz_)};
}

void pace(Pacer& pacer, std::uint64_t produced, const Sleep& sleep) {
  for (;;) {
    const Microseconds wait = pacer.wait_before_running(produced);
    if (wait.count() == 0) return;
    sleep(std::min(wait, LONGEST_SLEEP));
  }
}

std::size_t feed_and_pace(AudioRing& ring, Pacer& pacer, const std::int16_t* samples, std::size_t frames,
                          const Sleep& sleep) {
  std::size_t largest = 0;
  for (;;) {
    const std::size_t taken = ring.write(samples, frames);
    largest = std::max(largest, ring.frames_buffered());
    samples += taken * CHANNELS;
    frames -= taken;
    if (frames == 0) break;
    // Full: room comes as the device plays; a frame's time is the least worth waiting.
    sleep(std::min(LONGEST_SLEEP, Microseconds{1'000'000 * static_cast<std::int64_t>(frames) / pacer.rate_hz() + 1}));
  }
  pace(pacer, ring.frames_written(), sleep);
  return largest;
}

}  // namespace realtime
