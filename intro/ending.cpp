#include "intro/ending.h"

namespace intro {

std::uint8_t ending_level(std::uint32_t tick, const block::Settings& settings) {
  if (tick < settings.end_tick || settings.fade_out_ticks == 0) return 255;
  const std::uint32_t into = tick - settings.end_tick;
  if (into >= settings.fade_out_ticks) return 0;
  std::uint32_t left = settings.fade_out_ticks - into, all = settings.fade_out_ticks;
  // In 32 bits: the DOS build's 64-bit division is libgcc's, whose first
  // instruction (endbr32) a 386 and DOSBox take for an invalid opcode.
  if (all > 0xFFFFFFFFu / 255) left >>= 8, all >>= 8;
  return static_cast<std::uint8_t>(left * 255 / all);
}

bool ending_over(std::uint32_t tick, const block::Settings& settings) {
  // Compared without a sum that could pass 2^32.
  return tick >= settings.end_tick && tick - settings.end_tick >= settings.fade_out_ticks;
}

}  // namespace intro
