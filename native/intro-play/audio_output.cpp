/*
 * Plays the ring's mix through an SDL device that the constructor opens paused and start() sets
 * going. SDL's own thread then calls callback(), which fills each buffer from the ring and, when
 * recording, appends the same samples to recorded_. That vector has no lock, so close() must come
 * before it is read.
 */
#include "audio_output.h"

#include <stdexcept>

#include "realtime_run.h"

namespace play {

AudioOutput::AudioOutput(realtime::AudioRing& ring, bool record) : ring_(ring), record_(record) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw std::runtime_error(SDL_GetError());
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(realtime::MIX_RATE_HZ);
  want.format = AUDIO_S16SYS;
  want.channels = realtime::CHANNELS;
  want.samples = realtime::DEVICE_BUFFER_FRAMES;
  want.callback = callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Room for 40 s of stereo, 40 * 44100 * 2 = 3,528,000 samples: up to there the callback appends
  // without reallocating.
  if (record_) recorded_.reserve(std::size_t{40} * realtime::MIX_RATE_HZ * realtime::CHANNELS);
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    // Copied before the shutdown, which may replace SDL's error text. The destructor does not run
    // after a throw from here, hence the shutdown by hand.
    const std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw std::runtime_error(reason);
  }
  buffer_frames_ = have.samples;
}

AudioOutput::~AudioOutput() {
  close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  // Zero lets the destructor call close() again without harm.
  device_ = 0;
}

std::string AudioOutput::driver() const {
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "?";
}

void AudioOutput::callback(void* self, Uint8* stream, int bytes) {
  auto& output = *static_cast<AudioOutput*>(self);
  auto* samples = reinterpret_cast<std::int16_t*>(stream);
  const std::size_t frames = static_cast<std::size_t>(bytes) / (realtime::CHANNELS * sizeof(std::int16_t));
  const std::size_t taken = output.ring_.read(samples, frames);
  if (output.record_) output.recorded_.insert(output.recorded_.end(), samples, samples + taken * realtime::CHANNELS);
}

}  // namespace play
