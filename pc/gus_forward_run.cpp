/*
 * Adds one voice to the caller's sums in integer arithmetic; the SSE2 loop also leaves its last
 * frames, fewer than eight, to it.
 */
#include "gus_forward_run.h"

#include "gus/registers.h"

namespace pc {

std::uint32_t mix_forward_portable(const ForwardRun& run, std::int32_t* mix, int frames) {
  std::uint32_t position = run.position;
  for (int i = 0; i < frames; ++i) {
    const std::uint32_t byte = position >> gus::ADDRESS_FRACTION_BITS;
    const auto fraction = static_cast<std::int32_t>(position & gus::ADDRESS_FRACTION_MASK);
    const std::int32_t s0 = static_cast<std::int8_t>(run.memory[byte]);
    const std::int32_t s1 = static_cast<std::int8_t>(run.memory[byte + 1]);
    // Halved because the fraction counts 512ths and the sample 256ths: s0 = 64, s1 = 65, fraction
    // 256 give 16384 + 128 = 16512, midway.
    const std::int32_t amplitude = ((s0 * 256 + (((s1 - s0) * fraction) >> 1)) * run.gain) >> 16;
    mix[2 * i] += (amplitude * run.left) >> 15;
    mix[2 * i + 1] += (amplitude * run.right) >> 15;
    position += run.step;
  }
  return position;
}

}  // namespace pc
