// A RIFF WAV file of interleaved stereo 16-bit PCM, written as the samples
// come: the header's sizes are filled in when the file is finished.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/fileio/files.h"

namespace render {

inline constexpr std::uint32_t WAV_SAMPLE_RATE = 44'100;
inline constexpr std::uint16_t WAV_CHANNELS = 2;

// Errors throw std::runtime_error naming the file; a file not finished is
// removed, so it appears complete or not at all.
class WavWriter {
 public:
  WavWriter(const std::string& path, std::uint32_t sample_rate = WAV_SAMPLE_RATE);

  // The next samples (left, right, left, ...).
  void add(std::span<const std::int16_t> samples);
  // Writes the sizes into the header and renames the file into place.
  void finish();

  std::uint64_t samples() const { return samples_; }

 private:
  void write_header();

  fileio::OutputFile file_;
  std::uint32_t sample_rate_;
  std::uint64_t samples_ = 0;
};

// The whole of `samples` as one file.
void write_wav(const std::string& path, const std::vector<std::int16_t>& samples);

}  // namespace render
