// The SDL audio device playing the mix from the ring: 44.1 kHz stereo 16-bit,
// a buffer of DEVICE_BUFFER_FRAMES, SDL converting if the device wants
// another format. Its callback thread is the ring's consumer.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio_ring.h"

namespace play {

class AudioOutput {
 public:
  // Opens the default device, paused; throws std::runtime_error with SDL's
  // reason when there is none. record: keep every frame taken from the ring.
  AudioOutput(realtime::AudioRing& ring, bool record);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  void start() { SDL_PauseAudioDevice(device_, 0); }
  // Stops the callback; afterwards recorded() may be read.
  void close();

  std::uint32_t buffer_frames() const { return buffer_frames_; }
  std::string driver() const;
  const std::vector<std::int16_t>& recorded() const { return recorded_; }

 private:
  static void callback(void* self, Uint8* stream, int bytes);

  realtime::AudioRing& ring_;
  bool record_;
  std::vector<std::int16_t> recorded_;
  SDL_AudioDeviceID device_ = 0;
  std::uint32_t buffer_frames_ = 0;
};

}  // namespace play
