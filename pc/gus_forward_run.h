// The card's innermost loop: one voice moving forward over a run of frames
// in which its volume and pan hold and the byte after every frame's position
// lies before the loop end, so each frame is a plain interpolation between
// two bytes of card memory.
#pragma once

#include <cstdint>

namespace pc {

struct ForwardRun {
  const std::uint8_t* memory;  // card memory; every byte and its neighbour lie inside
  std::uint32_t position;      // 20.9 fixed point
  std::uint32_t step;          // added to the position every frame
  std::int32_t gain;           // the volume's amplitude, units of 2^-16 (at most 65408)
  std::int32_t left, right;    // the pan's levels, units of 2^-15 (at most 32768)
};

// Adds `frames` frames of the voice to `mix` (left, right, left, ... as
// 32-bit sums) and returns the position after them. mix_forward is the
// fastest this build has (SSE2 on x86-64) and gives the portable loop's sums.
std::uint32_t mix_forward(const ForwardRun& run, std::int32_t* mix, int frames);
std::uint32_t mix_forward_portable(const ForwardRun& run, std::int32_t* mix, int frames);
}  // namespace pc
