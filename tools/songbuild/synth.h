// Deterministic sample synthesis for the song's instruments: drums (kick,
// snare, hat) and tonal instruments built additively so that their loops are
// seamless (every partial completes whole cycles within the loop).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace songbuild {

struct SynthResult {
  std::vector<float> samples;  // -1..1, already scaled to the requested level
  std::uint32_t rate_hz = 0;   // becomes the sample's C2Spd: note C-4 plays at this rate
  bool loop = false;
  std::uint32_t loop_begin = 0;
  std::uint32_t loop_end = 0;  // exclusive
};

// Generator names: kick, snare, hat, tone. Unknown generators or parameters
// throw std::invalid_argument naming them. Parameters not given take the
// generator's defaults (see format.md).
SynthResult synthesize(const std::string& generator, const std::map<std::string, double>& params);

// 8-bit unsigned samples, rounded.
std::vector<std::uint8_t> to_unsigned8(const std::vector<float>& samples);

}  // namespace songbuild
