// The card's mix on its way from the emulation (one producer) to the audio
// device (one consumer, often on its own thread). Frames are interleaved
// stereo 16-bit samples. The device's reads are the audio clock: a frame
// counts as played only when it was really handed to the device, so the
// silence of an underrun delays picture and sound alike.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace realtime {

inline constexpr int CHANNELS = 2;

class AudioRing {
 public:
  explicit AudioRing(std::size_t capacity_frames);

  // --- Producer. ---
  // Copies as many of `frames` frames as fit; returns how many.
  std::size_t write(const std::int16_t* samples, std::size_t frames);
  // No more frames come: what is buffered still plays, the silence after it
  // is no underrun.
  void finish() { finished_.store(true, std::memory_order_release); }

  // --- Consumer. ---
  // Fills `frames` frames; what the ring lacks becomes silence. Returns the
  // number of frames that came from the ring.
  std::size_t read(std::int16_t* out, std::size_t frames);

  // --- Either side. ---
  std::size_t capacity() const { return capacity_; }
  std::uint64_t frames_written() const { return written_.load(std::memory_order_acquire); }
  std::uint64_t frames_played() const { return read_.load(std::memory_order_acquire); }
  std::size_t frames_buffered() const { return static_cast<std::size_t>(frames_written() - frames_played()); }
  bool finished() const { return finished_.load(std::memory_order_acquire); }
  // Reads that came short while the mix was flowing (after its first frame,
  // before finish), and the frames of silence they played instead.
  std::uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
  std::uint64_t frames_missed() const { return missed_.load(std::memory_order_relaxed); }

 private:
  std::size_t capacity_;
  std::vector<std::int16_t> samples_;
  std::atomic<std::uint64_t> written_{0}, read_{0};
  std::atomic<bool> finished_{false};
  std::atomic<std::uint64_t> underruns_{0}, missed_{0};
};

}  // namespace realtime
