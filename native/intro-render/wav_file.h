// A RIFF WAV file of interleaved stereo 16-bit PCM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

inline constexpr std::uint32_t WAV_SAMPLE_RATE = 44'100;
inline constexpr std::uint16_t WAV_CHANNELS = 2;

// Writes `samples` (left, right, left, ...) complete or not at all; throws
// std::runtime_error naming the file.
void write_wav(const std::string& path, const std::vector<std::int16_t>& samples);

}  // namespace render
