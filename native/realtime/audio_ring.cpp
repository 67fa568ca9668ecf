/*
 * Passes stereo frames from one writing thread to one reading thread without a lock. The writer
 * alone advances `written_` and the reader alone `read_`; both only grow, their difference is the
 * fill level, and modulo the capacity they give the place in storage. Each side copies first and
 * then publishes its counter with a release store, so the other side's acquire load finds complete
 * samples or room that is really free.
 */
#include "audio_ring.h"

#include <algorithm>
#include <cstring>

namespace realtime {

AudioRing::AudioRing(std::size_t capacity_frames)
    : capacity_(capacity_frames), samples_(capacity_frames * CHANNELS) {}

std::size_t AudioRing::write(const std::int16_t* samples, std::size_t frames) {
  const std::uint64_t written = written_.load(std::memory_order_relaxed);
  const std::uint64_t played = read_.load(std::memory_order_acquire);
  // An old value of `read_` only makes the room look smaller, so unread frames are not
  // overwritten.
  const std::size_t count = std::min(frames, capacity_ - static_cast<std::size_t>(written - played));
  // In up to two pieces, around the end of the storage.
  const std::size_t at = static_cast<std::size_t>(written % capacity_);
  // With capacity 100, 90 frames written and 37 to copy, 10 go to the end and 27 to the start.
  const std::size_t first = std::min(count, capacity_ - at);
  std::memcpy(&samples_[at * CHANNELS], samples, first * CHANNELS * sizeof(std::int16_t));
  std::memcpy(samples_.data(), samples + first * CHANNELS, (count - first) * CHANNELS * sizeof(std::int16_t));
  written_.store(written + count, std::memory_order_release);
  return count;
}

std::size_t AudioRing::read(std::int16_t* out, std::size_t frames) {
  // `finished` before `written`: frames written before finish() are all seen.
  const bool finished = finished_.load(std::memory_order_acquire);
  const std::uint64_t written = written_.load(std::memory_order_acquire);
  const std::uint64_t played = read_.load(std::memory_order_relaxed);
  const std::size_t count = std::min(frames, static_cast<std::size_t>(written - played));
  const std::size_t at = static_cast<std::size_t>(played % capacity_);
  const std::size_t first = std::min(count, capacity_ - at);
  std::memcpy(out, &samples_[at * CHANNELS], first * CHANNELS * sizeof(std::int16_t));
  std::memcpy(out + first * CHANNELS, samples_.data(), (count - first) * CHANNELS * sizeof(std::int16_t));
  std::memset(out + count * CHANNELS, 0, (frames - count) * CHANNELS * sizeof(std::int16_t));
  read_.store(played + count, std::memory_order_release);
  if (count < frames && written > 0 && !finished) {
    underruns_.fetch_add(1, std::memory_order_relaxed);
    missed_.fetch_add(frames - count, std::memory_order_relaxed);
  }
  return count;
}

}  // namespace realtime
